// SPDX-License-Identifier: GPL-3.0-or-later
// What several test files need: names for parameterised cases, stored
// definition values, change-event and error recorders, a host window, a
// calendar put on a date, the answer to a message box, and the bell.
#pragma once

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "classlib/application.h"
#include "classlib/calendar.h"
#include "classlib/control.h"

namespace gestavo::test {

// Names a parameterised test after its case's `name`: every character that
// gtest does not allow in a name becomes "_".
struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    }
};

inline DefValue ident(const char* name) {
    DefValue v;
    v.kind = DefValue::Kind::Ident;
    v.text = name;
    return v;
}
inline DefValue number(std::int64_t n) {
    DefValue v;
    v.integer = n;
    return v;
}
inline DefValue text(const char* t) {
    DefValue v;
    v.kind = DefValue::Kind::String;
    v.text = t;
    return v;
}

// Counts a control's change events and remembers their senders.
struct ChangeLog {
    std::vector<TObject*> senders;
    TNotifyEvent handler() {
        return [this](TObject* sender) { senders.push_back(sender); };
    }
    int count() const { return static_cast<int>(senders.size()); }
};

// Records errors that reach the error report instead of showing a box,
// while it lives.
class ErrorRecorder final : public ErrorSink {
public:
    ErrorRecorder() { Application->SetErrorSinkForTesting(this); }
    ~ErrorRecorder() { Application->SetErrorSinkForTesting(nullptr); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;
    void Report(const ErrorInfo& error) override { errors.push_back(error); }
    std::vector<ErrorInfo> errors;
};

// A top-level window to hold a control under test.
class Host : public QWidget {
public:
    Host() { resize(400, 300); }
    // Shown and active, so that focus works as on a desktop.
    void ShowActive() {
        show();
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
};

// The widgets that Tab visits after `from`, in order, up to `count`.
inline std::vector<QWidget*> tab_stops_after(QWidget* from, int count) {
    std::vector<QWidget*> stops;
    for (QWidget* w = from->nextInFocusChain(); w != from && static_cast<int>(stops.size()) < count;
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) stops.push_back(w);
    return stops;
}

// Puts a calendar on a date without raising its change event: the day
// first to 1, so that no step passes through a day its month lacks.
inline void Hold(TCalendar& calendar, int y, int m, int d) {
    const TNotifyEvent on_change = calendar.OnChange;
    calendar.OnChange = nullptr;
    calendar.SetDay(1);
    calendar.SetYear(static_cast<std::int16_t>(y));
    calendar.SetMonth(static_cast<std::int16_t>(m));
    calendar.SetDay(static_cast<std::int16_t>(d));
    calendar.OnChange = on_change;
}

// How many times the class library has rung the bell (QApplication::beep)
// in this process; the GUI tests' main counts it.
int bells();

// The box that answer_box is answering, which the GUI tests' watch on
// unanswered modal boxes leaves alone.
inline QPointer<QWidget>& box_being_answered() {
    static QPointer<QWidget> box;
    return box;
}

// What a message box showed: the first one, when several came.
struct BoxSeen {
    bool shown = false;
    int boxes = 0;  // how many came up
    QString object_name, title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons standard_buttons;
    int buttons = 0;
    Qt::TextFormat format = Qt::AutoText;
    Qt::WindowModality modality = Qt::NonModal;
    bool stays_on_top = false;
    QWidget* owner = nullptr;
    bool active = false;  // whether it became the active window
};

// Runs `action`, which should show one modal message box; records the box
// and answers it with OK (a box without OK is rejected). A second box is
// answered too, and fails the test.
inline BoxSeen answer_box(const std::function<void()>& action) {
    BoxSeen seen;
    QPointer<QMessageBox> answering;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The wait for the box to become active runs the event loop, and
        // with it this timer: a box is answered once.
        if (!box || box == answering) return;
        answering = box;
        box_being_answered() = box;
        if (++seen.boxes == 1) {
            seen.shown = true;
            seen.object_name = box->objectName();
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.standard_buttons = box->standardButtons();
            seen.buttons = static_cast<int>(box->buttons().size());
            seen.format = box->textFormat();
            seen.modality = box->windowModality();
            seen.stays_on_top = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            seen.owner = box->parentWidget();
            seen.active = QTest::qWaitForWindowActive(box);
        }
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        else box->reject();
    });
    poll.start();
    action();
    poll.stop();
    box_being_answered() = nullptr;
    EXPECT_LE(seen.boxes, 1) << "more than one message box";
    return seen;
}

// How many paints a widget receives.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

// The paints `watched` receives from a key's press and, apart, from its
// release, each counted once the loop is idle.
struct KeyPaints {
    int press = 0;
    int release = 0;
};
inline KeyPaints paints_of_key(QWidget* target, QWidget* watched, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QCoreApplication::processEvents();
    PaintCount paints(watched);
    QTest::keyPress(target, key, modifiers);
    QCoreApplication::processEvents();
    const int press = paints.paints;
    QTest::keyRelease(target, key, modifiers);
    QCoreApplication::processEvents();
    return {press, paints.paints - press};
}

// What a top-level window shows on its screen, as 32-bit RGB.
inline QImage shown(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace gestavo::test
