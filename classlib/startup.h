// SPDX-License-Identifier: GPL-3.0-or-later
// What the process must have, and what Qt's environment may say, before Qt
// starts. Qt and GLib report a lack of descriptors or address space badly
// (GLib aborts, a thread that cannot be made leaves Qt waiting for ever),
// and some of Qt's variables would give a window nobody can see or close,
// or a program that listens on the network. Standard library and POSIX only.
#pragma once

#include <functional>
#include <string>

namespace gestavo {

// Raises the soft limit on open files where the hard limit allows, then
// checks that enough descriptors are left; the reason when not, else empty.
std::string check_descriptors();

// Checks that the address space Qt takes after it starts is available; the
// reason when not, else empty.
std::string check_address_space();

// Ignores (unsets or corrects) the values of QT_SCALE_FACTOR,
// QT_SCREEN_SCALE_FACTORS, QT_FONT_DPI, QT_QPA_PLATFORM and
// QT_QPA_GENERIC_PLUGINS that would give an unusable window, a platform
// that does not show the window to the person at the screen, or a network
// listener; `warn` gets one line for each.
void check_qt_environment(const std::function<void(const std::string&)>& warn);

// Without a session bus, D-Bus would start one of its own for the program
// (dbus-launch and a dbus-daemon), which outlives it; this stops that while
// leaving the session's own bus to be found.
void prevent_bus_autolaunch();

}  // namespace gestavo
