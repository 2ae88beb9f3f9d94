// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include <QObject>
#include <QSocketNotifier>

#include "classlib/deliver.h"
#include "classlib/messages.h"

namespace gestavo {

namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGHUP, SIGINT};
constexpr std::array<const char*, 3> kEndSignalNames = {"SIGTERM", "SIGHUP", "SIGINT"};

// Which of the signals were ignored when the program started (under
// nohup, say): they stay ignored, as the one who started it asked.
std::array<bool, 3> g_ignored_at_start{};
bool g_ignoring_known = false;
std::array<PreparedLine, 3> g_signal_lines;

void on_end_signal_while_starting(int number) {
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        if (kEndSignals[i] == number) write_prepared(g_signal_lines[i]);
    _exit(255);
}

int g_signal_pipe[2] = {-1, -1};

void on_end_signal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

// Puts `handler` in place for each signal not ignored at the start.
void handle_end_signals(void (*handler)(int)) {
    if (!g_ignoring_known) {
        for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
            struct sigaction previous {};
            g_ignored_at_start[i] = sigaction(kEndSignals[i], nullptr, &previous) == 0 &&
                                    previous.sa_handler == SIG_IGN;
        }
        g_ignoring_known = true;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        if (!g_ignored_at_start[i]) sigaction(kEndSignals[i], &action, nullptr);
}

}  // namespace

void end_at_once_on_signals() {
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        g_signal_lines[i].Set(cannot_start_line(std::string("ended by ") + kEndSignalNames[i] +
                                                " before the window was shown"));
    handle_end_signals(on_end_signal_while_starting);
}

// From the window's showing on; without a pipe a signal ends the process
// as it would any other.
void end_through_the_loop_on_signals() {
    handle_end_signals(g_signal_pipe[0] >= 0 ? on_end_signal : SIG_DFL);
}

void open_end_signal_pipe() {
    if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_signal_pipe[0] = -1;
}

std::unique_ptr<QSocketNotifier> end_signal_notifier(std::function<void()> on_request) {
    if (g_signal_pipe[0] < 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [on_request = std::move(on_request)] {
        deliver([&] {
            char bytes[16];
            while (read(g_signal_pipe[0], bytes, sizeof bytes) > 0) {
            }
            on_request();
        });
    });
    return notifier;
}

}  // namespace gestavo
