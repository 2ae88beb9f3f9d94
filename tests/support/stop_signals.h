// SPDX-License-Identifier: GPL-3.0-or-later
// An in-process test run that Ctrl-C, a SIGTERM or a SIGHUP ends as an
// interruption: not through the class library's handlers, which would
// close the windows under the running test and let the run go on with
// false failures.
#pragma once

#include <signal.h>

namespace gestavo::test {

// Blocks SIGINT, SIGTERM and SIGHUP in this thread, and so in every thread
// started from it (call it before Qt starts any), and waits for them on a
// thread of its own. A signal ignored at start stays ignored. When one
// comes, `program` says on standard error that the run was interrupted and
// is incomplete, and the process ends by that signal.
void end_on_stop_signals(const char* program);

// The pieces of it, for a run that takes the signals itself: blocks those
// of SIGINT, SIGTERM and SIGHUP that are not ignored at start, in this
// thread and every thread started from it, and gives the set blocked;
// names a stop signal; ends the process by a signal taken, with its
// default action (128 + its number if the process is still alive).
sigset_t block_stop_signals();
const char* stop_signal_name(int number);
[[noreturn]] void end_by_signal(int number);

}  // namespace gestavo::test
