// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/accessible_base.h"

#include <QLabel>
#include <QWidget>

namespace gestavo {

namespace {

// The label bound to a widget: a sibling label whose buddy it is, as
// TLabel's FocusControl makes it.
const QLabel* label_of(const QWidget* widget) {
    // Only the parent's direct children are searched. A label elsewhere in the window is not
    // found, even when this widget is its buddy, and of two such labels the first in child order
    // wins.
    const QWidget* parent = widget ? widget->parentWidget() : nullptr;
    if (!parent) return nullptr;
    for (const QObject* child : parent->children()) {
        const auto* label = qobject_cast<const QLabel*>(child);
        if (label && label->buddy() == widget) return label;
    }
    return nullptr;
}

}  // namespace

Relations without_bound_labels(Relations relations, const QWidget* control) {
    if (!control || control->accessibleName().isEmpty()) return relations;
    relations.removeIf([control](const QPair<QAccessibleInterface*, QAccessible::Relation>& relation) {
        // Only label relations to a QLabel with this control as buddy go. A group box fails the
        // cast below and stays.
        if (relation.second != QAccessible::Label || !relation.first) return false;
        const auto* label = qobject_cast<const QLabel*>(relation.first->object());
        return label && label->buddy() == control;
    });
    return relations;
}

QString component_name(const QWidget* widget) {
    if (!widget) return QString();
    // The accessible name wins and is returned as it stands; only a label's caption is trimmed.
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    if (const QLabel* label = label_of(widget)) return label->text().trimmed();
    return QString();
}

}  // namespace gestavo
