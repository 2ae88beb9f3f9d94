// SPDX-License-Identifier: GPL-3.0-or-later
// An in-process test run that Ctrl-C, a SIGTERM or a SIGHUP ends as an
// interruption: not through the class library's handlers, which would
// close the windows under the running test and let the run go on with
// false failures.
#pragma once

namespace gestavo::test {

// Blocks SIGINT, SIGTERM and SIGHUP in this thread, and so in every thread
// started from it (call it before Qt starts any), and waits for them on a
// thread of its own. A signal ignored at start stays ignored. When one
// comes, `program` says on standard error that the run was interrupted and
// is incomplete, and the process ends by that signal.
void end_on_stop_signals(const char* program);

}  // namespace gestavo::test
