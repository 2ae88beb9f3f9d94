// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh main window for each test, shown and active, with helpers that
// drive it as a person would: clicks, keys and picks from open lists.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAbstractItemView>
#include <QTest>

#include "classlib/application.h"
#include "engine/due_date.h"
#include "tests/support/test_support.h"
#include "ui/Setupdlg.h"

namespace gestavo::test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TFrmSetup>();
        FrmSetup = window.get();
        window->Load();
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        FrmSetup = nullptr;
        window.reset();
    }

    // Puts the reference date on the calendar through the window: the year
    // typed, the month picked, the day clicked.
    void ChooseDate(int y, int m, int d) {
        TypeYear(QString::number(y));
        PickMonth(m);
        ClickDay(d);
        ASSERT_EQ(window->day->Year(), y);
        ASSERT_EQ(window->day->Month(), m);
        ASSERT_EQ(window->day->Day(), d);
    }

    void TypeYear(const QString& text) {
        TSpinEdit* year = window->year;
        QTest::mouseClick(year, Qt::LeftButton, {}, QPoint(5, year->height() / 2));
        QTest::keyClick(year, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty()) QTest::keyClick(year, Qt::Key_Delete);
        else QTest::keyClicks(year, text);
    }

    void TypeCycle(const QString& text) {
        TSpinEdit* cycle = window->cycle_length;
        QTest::mouseClick(cycle, Qt::LeftButton, {}, QPoint(5, cycle->height() / 2));
        QTest::keyClick(cycle, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(cycle, text);
    }

    // Opens a list and clicks entry `index`.
    static void PickFromList(TComboBox* combo, int index) {
        // Opening the list is Qt's own work; the pick is what the window
        // reacts to.
        combo->setFocus(Qt::MouseFocusReason);
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QModelIndex item = view->model()->index(index, 0);
        view->scrollTo(item);
        const QRect rect = view->visualRect(item);
        ASSERT_TRUE(view->viewport()->rect().contains(rect.center()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY(!view->window()->isVisible());
    }

    void PickMonth(int m) { PickFromList(window->month, m - 1); }
    void PickReference(int index) { PickFromList(window->CmbRef, index); }

    void ClickDay(int d) {
        TCalendar* cal = window->day;
        QTest::mouseClick(cal, Qt::LeftButton, {}, cal->CellRect(cal->CellOfDay(d)).center());
    }

    std::string DueText() const { return window->Due_date->Text(); }

    // Runs an action that should end in the error box; answers the box
    // with OK and says what it showed.
    static BoxSeen ExpectErrorBox(const std::function<void()>& action) {
        const BoxSeen seen = answer_box(action);
        EXPECT_TRUE(seen.shown) << "no error box";
        return seen;
    }

    // Counts the calendar's change events on their way to dayChange.
    int CountDayChanges() {
        TNotifyEvent original = window->day->OnChange;
        window->day->OnChange = [this, original](TObject* sender) {
            ++day_changes;
            original(sender);
        };
        return 0;
    }

    // Counts the month list's change events on their way to change_month.
    void CountMonthChanges() {
        TNotifyEvent original = window->month->OnChange;
        window->month->OnChange = [this, original](TObject* sender) {
            ++month_changes;
            original(sender);
        };
    }

    std::unique_ptr<TFrmSetup> window;
    int day_changes = 0;
    int month_changes = 0;
};

inline std::string due_after(int y, int m, int d, int kind, int cycle) {
    return due_date_text(static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(d),
                         kind, cycle);
}

}  // namespace gestavo::test
