// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/stop_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <string_view>
#include <thread>

namespace gestavo::test {

namespace {
// Entry i is named by entry i of kStopSignalNames, so both arrays must change together.
constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array<const char*, 3> kStopSignalNames = {"SIGINT", "SIGTERM", "SIGHUP"};
}  // namespace

sigset_t block_stop_signals() {
    sigset_t stop;
    sigemptyset(&stop);
    for (const int number : kStopSignals) {
        struct sigaction current {};
        // A null new action only queries the current one. A signal ignored here, such as SIGHUP
        // under nohup, stays out of the set, so sigwait never takes it.
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaddset(&stop, number);
    }
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    return stop;
}

const char* stop_signal_name(int number) {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        if (kStopSignals[i] == number) return kStopSignalNames[i];
    return "a signal";
}

void end_by_signal(int number) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    // Comes before the unblocking below, or an installed handler would run instead of the default
    // action.
    sigaction(number, &fallback, nullptr);
    raise(number);  // pending in this thread, where it is blocked
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, number);
    // The pending signal is delivered before this call returns, so _exit is reached only if the
    // process survives it; SIGINT, number 2, then gives 130.
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    _exit(128 + number);
}

void end_on_stop_signals(const char* program) {
    // Static because the detached thread outlives this call and reads the set without capturing
    // it.
    static sigset_t stop;
    stop = block_stop_signals();
    // Only a view: the characters of program must last as long as the thread, as those of argv[0]
    // do.
    const std::string_view who = program;
    std::thread([who] {
        int number = 0;
        if (sigwait(&stop, &number) != 0) return;
        const std::string_view name = stop_signal_name(number);
        for (const std::string_view part : {who, std::string_view(": interrupted by "), name,
                                            std::string_view("; the run is incomplete\n")})
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, part.data(), part.size());
        // Ended by the signal itself, so that whoever started the run sees it.
        end_by_signal(number);
    }).detach();
}

}  // namespace gestavo::test
