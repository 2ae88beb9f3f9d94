// SPDX-License-Identifier: GPL-3.0-or-later
// The accessibility events this test program has seen, recorded by the
// update handler its main installs.
#pragma once

#include <chrono>
#include <vector>

#include <QAccessible>
#include <QObject>
#include <QString>

namespace gestavo {

struct RecordedEvent {
    QObject* object = nullptr;
    QAccessible::Event type = QAccessible::InvalidEvent;
    int child = -1;
    // What the event's interface was, as it was sent.
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    // When it was recorded: on the monotonic clock, which Qt's timers
    // follow too, so that a test reads how long after its own moment an
    // event came however long the test took to look.
    std::chrono::steady_clock::time_point when;
};

std::vector<RecordedEvent>& accessibility_events();

}  // namespace gestavo
