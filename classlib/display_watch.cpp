// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/display_watch.h"

#include <unistd.h>
#if __has_include(<xcb/xproto.h>)
#include <xcb/xproto.h>
#define GESTAVO_WATCH_X11_DESTROY 1
#endif

#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>

namespace gestavo {

namespace {

constexpr auto kDisplayAnswerTime = std::chrono::seconds(10);

}  // namespace

DisplayWatch::DisplayWatch() {
    // The display by the name the user gave it; Wayland's where X11's
    // is not set.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string display = x11 && *x11 ? std::string("display ") + x11
                                : wayland && *wayland ? std::string("display ") + wayland
                                                      : std::string("the display");
    line_.Set(cannot_start_line("could not connect to " + display + ": it did not answer within " +
                                std::to_string(kDisplayAnswerTime.count()) + " s"));
    try {
        thread_ = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
        // No thread to spare: the start goes on unwatched.
    }
}

DisplayWatch::~DisplayWatch() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    woken_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void DisplayWatch::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (woken_.wait_for(lock, kDisplayAnswerTime, [this] { return done_; })) return;
    write_prepared(line_);
    _exit(255);
}

bool DestroyWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
#ifdef GESTAVO_WATCH_X11_DESTROY
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY)
        destroyed_(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
#else
    // Built without X11's protocol headers: nothing to read the event by.
    (void)type;
    (void)message;
#endif
    return false;
}

}  // namespace gestavo
