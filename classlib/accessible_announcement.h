// SPDX-License-Identifier: GPL-3.0-or-later
// A hidden child through which its owner says something: announcing
// gives it the text as its name and shows it, which a screen reader
// speaks as a notification without moving the focus. On the next turn of
// the message loop, once the showing has gone out, it is hidden again, so
// that a screen reader's review of the window does not read the text a
// second time beside its owner. It keeps the text as its name: a screen
// reader reads the name only when it gets to the event, and Orca speaks a
// notification that has been hidden since.
#pragma once

#include <QAccessibleInterface>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace gestavo {

class AnnouncementAccessible : public QAccessibleInterface {
public:
    explicit AnnouncementAccessible(QWidget* owner);

    // A new text is sent as a change of the name before the showing: a
    // client that keeps a cache of names (libatspi does) reads the name
    // from it as the showing arrives, and would read the text before.
    void Announce(const QString& text);

    bool isValid() const override { return owner_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? text_ : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override;

private:
    void Hide();
    void Send(QAccessible::Event type);
    QPointer<QWidget> owner_;
    QString text_;
    bool shown_ = false;
    // Goes with the interface, so no hiding is left for one that is gone.
    QTimer hide_timer_;
};

}  // namespace gestavo
