// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/accessible_spinedit.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "classlib/deliver.h"

namespace gestavo {

// Adds a numeric value to the line's interface: casts other than the value interface go on to
// LineAccessible, so the field can be read both as text and as a number. Reads give an invalid
// QVariant when the field is null.
void* SpinEditAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return LineAccessible::interface_cast(type);
}

QVariant SpinEditAccessible::currentValue() const {
    return answer(QVariant(), [&] {
        const TSpinEdit* f = field();
        return f ? QVariant(f->Value()) : QVariant();
    });
}

void SpinEditAccessible::setCurrentValue(const QVariant& value) {
    TSpinEdit* f = field();
    bool ok = false;
    const int number = value.toInt(&ok);
    // A value that does not convert to an int is dropped, not taken as 0, and a read-only field
    // keeps its number.
    if (!f || !ok || f->isReadOnly()) return;
    deliver([&] { f->SetValue(number); });
}

QVariant SpinEditAccessible::maximumValue() const {
    const TSpinEdit* f = field();
    if (!f) return QVariant();
    if (f->MinValue() == f->MaxValue()) return std::numeric_limits<std::int32_t>::max();
    // The limits may be stored in either order: 10 and 3 give a maximum of 3 or 10 by size, not by
    // name, so 10 here and 3 in minimumValue().
    return std::max(f->MinValue(), f->MaxValue());
}

QVariant SpinEditAccessible::minimumValue() const {
    const TSpinEdit* f = field();
    if (!f) return QVariant();
    if (f->MinValue() == f->MaxValue()) return std::numeric_limits<std::int32_t>::min();
    return std::min(f->MinValue(), f->MaxValue());
}

QVariant SpinEditAccessible::minimumStepSize() const {
    const TSpinEdit* f = field();
    return f ? QVariant(f->Increment()) : QVariant();
}

}  // namespace gestavo
