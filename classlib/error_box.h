// SPDX-License-Identifier: GPL-3.0-or-later
// The error boxes: a handler's error in a box captioned with the
// program's title and centred over the window it belongs to, and the
// fatal report, "Application Error", above every window. Both are modal
// for the whole application and show their text as plain text.
#pragma once

#include <string>

#include <QString>

#include "classlib/deliver.h"

class QWidget;

namespace gestavo {

// Shows a handler's error box and returns once it is closed: `message`,
// cut at 255 characters, with a period; captioned `title`, cut at 63;
// centred over `owner`.
void show_error_box(const std::string& message, const QString& title, QWidget* owner);

// The fatal report: the exception's class (cut at 31 characters), the
// module and the place, and the message, ended with a period.
QString fatal_text(const ErrorInfo& error, const QString& module_name);

// Shows the "Application Error" box with `text` and returns once it is
// closed.
void show_fatal_box(const QString& text);

}  // namespace gestavo
