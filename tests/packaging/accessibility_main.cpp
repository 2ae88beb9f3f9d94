// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the accessibility tests: one application object on Qt's
// offscreen platform, the program's window made as the program makes it
// (which puts the components' interface factory in place), and Qt's
// accessibility switched on with every event recorded.
//
// No assistive technology is running here, so Qt would leave
// accessibility off and send no events at all; the platform's switch is
// turned by hand, as Qt's own accessibility tests do.
//
// SIGINT, SIGTERM and SIGHUP end the run at once, with a line that says it
// was interrupted, by the signal: they are held blocked from before Qt
// starts and taken by a thread of their own, so the class library's
// handlers (a "cannot start" line before a window is shown, a close of the
// windows after) never run and no test fails for it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QByteArray>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include "accessibility_events.h"
#include "classlib/application.h"
#include "tests/support/stop_signals.h"
#include "ui/Setupdlg.h"

namespace gestavo {

std::vector<RecordedEvent>& accessibility_events() {
    static std::vector<RecordedEvent> events;
    return events;
}

namespace {

void record_event(QAccessibleEvent* event) {
    RecordedEvent recorded;
    recorded.when = std::chrono::steady_clock::now();
    recorded.object = event->object();
    recorded.type = event->type();
    recorded.child = event->child();
    if (QAccessibleInterface* iface = event->accessibleInterface()) {
        recorded.role = iface->role();
        recorded.name = iface->text(QAccessible::Name);
    }
    accessibility_events().push_back(recorded);
}

}  // namespace
}  // namespace gestavo

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    gestavo::test::end_on_stop_signals("accessibility_tests");
    gestavo::TApplication application(argc, argv, {});
    // Nothing here installs the factory itself: the window does, as it
    // does in the program, and the tests' lone calendars rely on that.
    application.CreateForm(gestavo::FrmSetup);
    QAccessible::installUpdateHandler(gestavo::record_event);
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!platform) {
        std::fputs("this Qt platform has no accessibility\n", stderr);
        return 1;
    }
    platform->setActive(true);
    return RUN_ALL_TESTS();
}
