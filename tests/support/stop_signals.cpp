// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <string_view>
#include <thread>

namespace gestavo::test {

namespace {
constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
}  // namespace

void end_on_stop_signals(const char* program) {
    static sigset_t stop;
    sigemptyset(&stop);
    for (const int number : kStopSignals) {
        struct sigaction current {};
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaddset(&stop, number);
    }
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    const std::string_view who = program;
    std::thread([who] {
        int number = 0;
        if (sigwait(&stop, &number) != 0) return;
        const std::string_view name = number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "SIGHUP";
        for (const std::string_view part : {who, std::string_view(": interrupted by "), name,
                                            std::string_view("; the run is incomplete\n")})
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, part.data(), part.size());
        // Ended by the signal itself, so that whoever started the run sees it.
        signal(number, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, number);
        raise(number);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        _exit(128 + number);
    }).detach();
}

}  // namespace gestavo::test
