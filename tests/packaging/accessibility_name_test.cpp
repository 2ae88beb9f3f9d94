// SPDX-License-Identifier: GPL-3.0-or-later
// The notification's name as a client that keeps a cache of names learns
// it: every new text the notification takes is sent as a name change of
// the notification, before it is shown with that text, so that a client
// reading its cache as the showing arrives reads the new due date and
// not the one before.
//
// The main (accessibility_main.cpp) switches Qt's accessibility on and
// records every accessibility event in accessibility_events().
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAccessible>
#include <QTest>

#include "accessibility_events.h"
#include "classlib/announce.h"
#include "classlib/stdctrls.h"
#include "tests/support/test_support.h"
#include "ui/Setupdlg.h"

namespace gestavo {
namespace {

// The notification's name changes and showings, each with the name it
// carried: "renamed Due date ...", "shown Due date ...".
using Seen = std::vector<std::string>;

std::string renamed(const QString& name) { return "renamed " + name.toStdString(); }
std::string shown(const QString& name) { return "shown " + name.toStdString(); }

Seen notification_events() {
    Seen seen;
    for (const RecordedEvent& e : accessibility_events()) {
        if (e.role != QAccessible::Notification) continue;
        if (e.type == QAccessible::NameChanged) seen.push_back(renamed(e.name));
        if (e.type == QAccessible::ObjectShow) seen.push_back(shown(e.name));
    }
    return seen;
}

class NotificationNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        edit = new TEdit(&host);
        edit->setGeometry(10, 10, 150, 20);
        edit->setAccessibleName(QStringLiteral("Due date"));
        host.show();
        QCoreApplication::processEvents();
        accessibility_events().clear();
    }

    test::Host host;
    TEdit* edit = nullptr;
};

TEST_F(NotificationNameTest, EachNewTextIsANameChangeBeforeTheShowing) {
    const QString first = QStringLiteral("Due date Mon 26, May 1997");
    const QString second = QStringLiteral("Due date Tue 27, May 1997");
    struct Step {
        QString said;
        Seen expected;
    };
    const std::vector<Step> steps = {
        // The first text of a notification that had none.
        {first, {renamed(first), shown(first)}},
        // A new text after the notification was hidden again.
        {second, {renamed(second), shown(second)}},
        // The same text again: shown again, its name unchanged.
        {second, {shown(second)}},
        // Back to an earlier one.
        {first, {renamed(first), shown(first)}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.said.toStdString());
        accessibility_events().clear();
        announce(edit, step.said);
        EXPECT_EQ(notification_events(), step.expected);
        QCoreApplication::processEvents();  // hidden again
    }
    // The change is the edit's one notification child's.
    QAccessibleInterface* note = QAccessible::queryAccessibleInterface(edit)->child(0);
    ASSERT_NE(note, nullptr);
    accessibility_events().clear();
    announce(edit, second);
    ASSERT_FALSE(accessibility_events().empty());
    const RecordedEvent& change = accessibility_events().front();
    EXPECT_EQ(change.type, QAccessible::NameChanged);
    EXPECT_EQ(change.role, QAccessible::Notification);
    EXPECT_EQ(note->text(QAccessible::Name), second);
    QCoreApplication::processEvents();
}

TEST(WindowNotificationName, AYearStepRenamesTheNotificationToTheNewDueDate) {
    FrmSetup->Show();
    QCoreApplication::processEvents();
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "up" : "down");
        accessibility_events().clear();
        if (up) FrmSetup->year->StepUp();
        else FrmSetup->year->StepDown();
        const QString said = "Due date " + QString::fromStdString(FrmSetup->Due_date->Text());
        // The edit says its text once it has stood for its wait.
        EXPECT_TRUE(QTest::qWaitFor([] { return !notification_events().empty() &&
                                                notification_events().back().starts_with("shown"); }, 5000));
        EXPECT_EQ(notification_events(), (Seen{renamed(said), shown(said)}));
    }
}

}  // namespace
}  // namespace gestavo
