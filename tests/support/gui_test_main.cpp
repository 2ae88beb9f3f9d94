// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the in-process GUI tests: one application object, on Qt's
// offscreen platform unless another is asked for; the bell counted; a
// watch on modal boxes that nobody answers; and Ctrl-C taken as the
// run's interruption.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "classlib/application.h"
#include "tests/support/stop_signals.h"
#include "tests/support/test_support.h"

namespace {

int g_bells = 0;

// A modal box that no test answers holds the test inside the box's own
// loop until the test runner's time-out. One that stays open for
// kUnansweredMs fails the test that is running, with the box's title and
// text, and is closed, so that the test goes on to its end.
constexpr int kUnansweredMs = 3000;

class BoxWatch : public QObject {
public:
    BoxWatch() {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Check(); });
        timer_.start();
    }

private:
    void Check() {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == gestavo::test::box_being_answered()) {
            seen_ = nullptr;
            return;
        }
        if (box != seen_) {
            seen_ = box;
            open_.start();
            return;
        }
        if (open_.elapsed() < kUnansweredMs) return;
        QString text;
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            text = message->text();
        } else {
            for (QLabel* label : box->findChildren<QLabel*>())
                if (!label->text().isEmpty()) text += (text.isEmpty() ? "" : " / ") + label->text();
        }
        ADD_FAILURE() << "a modal box nobody answered stayed open for " << kUnansweredMs / 1000 << " s: \""
                      << box->windowTitle().toStdString() << "\": " << text.toStdString()
                      << " (object name \"" << box->objectName().toStdString() << "\"); it is closed now";
        seen_ = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->done(QDialog::Rejected);
        else box->close();
    }

    QTimer timer_;
    QPointer<QWidget> seen_;
    QElapsedTimer open_;
};

}  // namespace

// The bell: the class library rings it with QApplication::beep(). This
// definition is linked into the test executable ahead of Qt's, so the
// class library's bells are counted (on the offscreen platform Qt's makes
// no sound anyway); Qt's own calls inside its library stay Qt's.
void QApplication::beep() { ++g_bells; }

int gestavo::test::bells() { return g_bells; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    gestavo::test::end_on_stop_signals(argc > 0 ? argv[0] : "test");
    // No program's identity: no app id, no icon.
    gestavo::TApplication application(argc, argv, {});
    BoxWatch watch;
    return RUN_ALL_TESTS();
}
