// SPDX-License-Identifier: GPL-3.0-or-later
// The watches on the display: one while Qt starts, which ends a start
// that the display does not answer, and one for the whole run, which
// notices when the X server destroys a window of ours.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include "classlib/messages.h"

namespace gestavo {

// While Qt starts it connects to the display and waits for its answer,
// with no limit of its own. This ends the process with the cannot-start
// line when Qt has not started within the time, from a thread of its own
// (writing a line made beforehand and calling _exit(), as the signal
// handler does), and does nothing once it is destroyed.
class DisplayWatch {
public:
    DisplayWatch();
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

private:
    void Watch();

    PreparedLine line_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool done_ = false;
    std::thread thread_;
};

// Notices when the X server destroys a window of ours that we did not
// destroy ourselves (a tool like `xdotool windowclose`).
class DestroyWatch : public QAbstractNativeEventFilter {
public:
    explicit DestroyWatch(std::function<void(quintptr)> destroyed) : destroyed_(std::move(destroyed)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;

private:
    std::function<void(quintptr)> destroyed_;
};

}  // namespace gestavo
