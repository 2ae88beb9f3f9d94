// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/accessible_announcement.h"

#include <QWindow>

#include "classlib/deliver.h"

namespace gestavo {

AnnouncementAccessible::AnnouncementAccessible(QWidget* owner) : owner_(owner) {
    // With an interval of zero the timer fires once, when control is next back in the event loop.
    hide_timer_.setSingleShot(true);
    hide_timer_.setInterval(0);
    QObject::connect(&hide_timer_, &QTimer::timeout, [this] { deliver([this] { Hide(); }); });
}

void AnnouncementAccessible::Announce(const QString& text) {
    // A text still showing is hidden first, so that each announcement is a fresh change from
    // hidden to shown. The same text twice sends no name change, only the hiding and the showing.
    Hide();
    if (text != text_) {
        text_ = text;
        Send(QAccessible::NameChanged);
    }
    shown_ = true;
    Send(QAccessible::ObjectShow);
    hide_timer_.start();
}

QAccessibleInterface* AnnouncementAccessible::parent() const {
    return owner_ ? QAccessible::queryAccessibleInterface(owner_.data()) : nullptr;
}

QRect AnnouncementAccessible::rect() const {
    if (!owner_ || !shown_) return QRect();
    return QRect(owner_->mapToGlobal(QPoint(0, 0)), owner_->size());
}

QAccessible::State AnnouncementAccessible::state() const {
    QAccessible::State state;
    state.invalid = !owner_;
    state.invisible = !shown_ || !owner_ || !owner_->isVisible();
    return state;
}

void AnnouncementAccessible::Hide() {
    hide_timer_.stop();
    if (!shown_) return;
    // The flag changes before the event goes out, so a client that asks for state() while handling
    // it already gets invisible.
    shown_ = false;
    Send(QAccessible::ObjectHide);
}

void AnnouncementAccessible::Send(QAccessible::Event type) {
    // The event is built from the interface because object() is null here.
    QAccessibleEvent event(this, type);
    QAccessible::updateAccessibility(&event);
}

}  // namespace gestavo
