// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/announce.h"

namespace gestavo {

namespace {
// Forwards each text through one replaceable function pointer; texts announced while it is null
// are dropped, not queued.
Announcer g_announcer = nullptr;
}  // namespace

void announce(QWidget* source, const QString& text) {
    if (g_announcer) g_announcer(source, text);
}

void set_announcer(Announcer announcer) { g_announcer = announcer; }

}  // namespace gestavo
