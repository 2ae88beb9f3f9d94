// SPDX-License-Identifier: GPL-3.0-or-later
// Saying a text to assistive technology, politely and without moving the
// focus. The components only ask for it; how it is said belongs to the
// accessible interfaces, which put their way in place when they are
// installed. Until then nothing is said.
#pragma once

class QString;
class QWidget;

namespace gestavo {

using Announcer = void (*)(QWidget* source, const QString& text);

// Says `text` on behalf of `source`, if an announcer is in place.
void announce(QWidget* source, const QString& text);

// Puts `announcer` in place; nullptr says nothing from then on.
void set_announcer(Announcer announcer);

}  // namespace gestavo
