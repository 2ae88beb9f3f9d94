// SPDX-License-Identifier: GPL-3.0-or-later
// A label of ours: read-only text named by its caption. It labels the
// control bound to it (FocusControl) exactly when that control's
// interface counts it among its labels, so the two always agree. Its
// other relations are Qt's (the group box around it labels it).
#pragma once

#include <QAccessibleWidget>

#include <QLabel>

#include "classlib/accessible_base.h"
#include "classlib/stdctrls.h"

namespace gestavo {

class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(TLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QLabel* label() const { return qobject_cast<QLabel*>(object()); }

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    Relations relations(QAccessible::Relation match) const override;
};

}  // namespace gestavo
