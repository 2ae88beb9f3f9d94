// SPDX-License-Identifier: GPL-3.0-or-later
// A form: a window named by its caption.
#pragma once

#include <QAccessibleWidget>

#include "classlib/forms.h"

namespace gestavo {

class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(TForm* form) : QAccessibleWidget(form, QAccessible::Window) {}
};

}  // namespace gestavo
