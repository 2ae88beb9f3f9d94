// SPDX-License-Identifier: GPL-3.0-or-later
// A spin field: its line, and its number as a value. Equal limits leave
// the field unbounded, so its range is then all of 32 bits.
#pragma once

#include "classlib/accessible_edit.h"
#include "classlib/spinedit.h"

namespace gestavo {

class SpinEditAccessible : public LineAccessible, public QAccessibleValueInterface {
public:
    explicit SpinEditAccessible(TSpinEdit* field) : LineAccessible(field, QAccessible::SpinBox) {}

    TSpinEdit* field() const { return dynamic_cast<TSpinEdit*>(object()); }

    void* interface_cast(QAccessible::InterfaceType type) override;
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;
};

}  // namespace gestavo
