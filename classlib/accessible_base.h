// SPDX-License-Identifier: GPL-3.0-or-later
// What the components' accessible interfaces share: the guard around each
// call from Qt's accessibility layer, the name a component is read by,
// and its relations without the label that its own name replaces.
#pragma once

#include <QAccessible>
#include <QList>
#include <QPair>
#include <QString>

#include "classlib/deliver.h"

class QAccessibleInterface;
class QWidget;

namespace gestavo {

// Every call from Qt's accessibility layer into a component's interface
// runs through deliver(); when it fails, Qt gets the fallback answer.
template <class R, class F>
R answer(R fallback, F&& work) noexcept {
    R result = fallback;
    deliver([&] { result = work(); });
    return result;
}

using Relations = QList<QPair<QAccessibleInterface*, QAccessible::Relation>>;

// A control with an accessible name of its own is named by that, not by
// the label bound to it: with both, a screen reader says the label and
// then the name ("Days Cycle length in days"). Such a label is then text
// beside the control, and neither of the two names the other. The group
// box around a control still labels it.
Relations without_bound_labels(Relations relations, const QWidget* control);

// The name assistive technology reads for a component: its accessible
// name, else the caption of the label bound to it (TLabel's FocusControl),
// trimmed; empty when it has neither.
QString component_name(const QWidget* widget);

}  // namespace gestavo
