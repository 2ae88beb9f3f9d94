// SPDX-License-Identifier: GPL-3.0-or-later
// Ending on a signal. Until the window is shown, SIGTERM, SIGHUP and
// SIGINT end the process at once with exit code 255 and the cannot-start
// line: there is no message loop yet, and Qt may wait for ever for a
// display that accepts the connection but never answers (a stopped X
// server, a stale forwarded display). That handler only writes a line
// made beforehand and calls _exit(): both are safe in a signal handler,
// on whichever thread it runs, and _exit() runs none of the process's
// clean-up, which Qt's and fontconfig's threads could be in the middle
// of. Once the window is shown, the handler only writes the signal's
// number to a pipe, which the message loop reads.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace gestavo {

// Until the window is shown: a signal ends the process at once with the
// cannot-start line ("ended by SIGTERM before the window was shown").
void end_at_once_on_signals();

// Opens the pipe through which a signal reaches the message loop, once;
// without it, a signal after the window's showing ends the process as it
// would any other.
void open_end_signal_pipe();

// Reads the pipe in the message loop and calls `on_request` (through
// deliver()) for each turn in which a signal came; null without a pipe.
std::unique_ptr<QSocketNotifier> end_signal_notifier(std::function<void()> on_request);

// From the window's showing on; without a pipe a signal ends the process
// as it would any other.
void end_through_the_loop_on_signals();

}  // namespace gestavo
