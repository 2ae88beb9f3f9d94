// SPDX-License-Identifier: GPL-3.0-or-later
// The accessible interfaces of the components: what assistive technology
// (a screen reader over AT-SPI) learns from them through Qt. The memo
// and the group boxes keep Qt's own interfaces for their base
// classes; the others get one, each in a file of its own:
//
// - a form is a window (a frame) named by its caption (accessible_form.h);
// - an edit is a line of text whose attribute run spans the whole text
//   (Qt 6.4's own answers every offset with an empty run, and a screen
//   reader that joins the runs loses the last character), with a hidden
//   notification child through which its changes can be announced
//   (accessible_edit, accessible_announcement);
// - a spin field is such a line that is also a spin button with a value,
//   a minimum and a maximum (accessible_spinedit);
// - a drop-down list is a combo box named by its accessible name, with
//   its current entry as its value (Qt on Unix names it by the entry)
//   (accessible_combobox);
// - the month calendar is a table of days, named by the label bound to it
//   when it has no accessible name of its own (accessible_calendar);
// - a label is read-only text named by its caption; it labels the
//   control bound to it only when that control has no accessible name of
//   its own (with one, a screen reader would say both), and the two
//   always agree about it (accessible_label).
//
// What they share is in accessible_base. One factory, here, builds them
// all. Our components declare no meta-object of their own, so Qt asks for
// each under its Qt base class ("QFrame" for the calendar); the factory
// answers only for objects that really are one of ours and leaves every
// other widget to Qt.
#pragma once

namespace gestavo {

// Puts the components' factory in place, so that Qt builds their
// interfaces, for example CalendarAccessible for every TCalendar. Call
// after the QApplication exists and before any component's interface is
// asked for; later calls do nothing. The application object calls it as
// soon as Qt has started. It also puts in place how announce() speaks:
// the notification child of the source's interface takes the text as its
// name and is shown anew, and hidden again on the message loop's next turn.
void install_accessibility();

}  // namespace gestavo
