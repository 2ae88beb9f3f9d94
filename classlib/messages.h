// SPDX-License-Identifier: GPL-3.0-or-later
// The program's lines on standard error: the one line of a start that
// failed (the program's "cannot start" words, then the reason), its
// warnings, and Qt's messages as such warning lines, each beginning as
// the program asks (TApplicationSetup). While Qt's platform starts, Qt's
// messages (and libwayland's) are held back, to be the reason of that one
// line when the start fails. Every text is written as it is, never as a format.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace gestavo {

// The beginnings of the lines, as the program gave them, before ": ".
void set_line_prefixes(const std::string& cannot_start, const std::string& warning);

// Until the first window (or an error box) is shown, a fatal message from
// Qt, or Qt's word that the display has gone, means that the task cannot
// start: that ends the process with exit code 255 and one line that says
// what Qt said, instead of Qt's abort and core dump.
void set_starting(bool starting);

// Ends the process with exit code 255 and the cannot-start line.
[[noreturn]] void cannot_start(std::string_view reason);

// One warning line.
void warn(std::string_view text);

// The cannot-start line, ended, as one piece of text.
std::string cannot_start_line(std::string_view reason);

// A line kept where a signal handler can write it without allocating.
struct PreparedLine {
    std::array<char, 512> text{};
    std::size_t length = 0;

    void Set(std::string_view line) {
        length = std::min(line.size(), text.size());
        std::copy_n(line.data(), length, text.data());
    }
};

// Writes it all, or as much as standard error takes: safe in a signal
// handler and on any thread.
void write_prepared(const PreparedLine& line) noexcept;

// Puts the program's handler of Qt's messages in place. Qt's warnings and
// errors become the program's warning lines; a handler installed before
// the application's is given them instead, as it asked.
void install_message_handler();

// Holds Qt's messages back from now on, while its platform starts.
void hold_messages();

// Takes libwayland's own lines into the messages (see messages.cpp),
// where Qt may try its Wayland platform.
void take_wayland_log();

// Ends holding messages back, once the platform has started. When it is
// not the first that QT_QPA_PLATFORM lists ("wayland;xcb" outside Wayland),
// the messages are about the ones that could not start, and are dropped.
void release_held_messages();

}  // namespace gestavo
