// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <numeric>
#include <optional>

#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include "engine/errors.h"
#include "tests/support/test_support.h"

namespace gestavo {
namespace {

using test::ChangeLog;

// Gives each test a fresh calendar on a host window that is already shown, with the keyboard focus
// set and every change event going to log. Tests put a date in place with Hold, act through
// setters, mouse or keys, and then compare the held day, the selected cell and the number of
// events.
class CalendarTest : public ::testing::Test {
protected:
    // The calendar is made with the host as its parent, and the fixture has no delete of its own
    // for it. Each test gets its own host, calendar and log, so no date or event count carries
    // over.
    void SetUp() override {
        calendar = new TCalendar(&host);
        calendar->setGeometry(10, 10, 282, 120);
        calendar->setFocusPolicy(Qt::StrongFocus);
        calendar->OnChange = log.handler();
        // The window has to be shown and active before setFocus: in an inactive window Qt only
        // remembers which widget is to have the focus, and the key and focus tests need the
        // calendar to have it.
        host.ShowActive();
        calendar->setFocus();
    }
    // Sets the starting date of a test. It leaves the log at zero, which is why the counts checked
    // later stand for the tested action alone.
    void Hold(int y, int m, int d) { test::Hold(*calendar, y, m, d); }
    // Reads the date back through the three part getters, so a test can compare it with a
    // SplitDate. The casts are needed because a braced initialiser refuses a narrowing conversion.
    SplitDate Held() const {
        return {static_cast<std::uint16_t>(calendar->Year()), static_cast<std::uint16_t>(calendar->Month()),
                static_cast<std::uint16_t>(calendar->Day())};
    }
    // Takes row before column, as GridCell does. The rectangle is asked for at each call, so the
    // point follows the calendar's present size, and the centre keeps clear of the grid lines.
    QPoint CenterOf(int row, int col) const { return calendar->CellRect({row, col}).center(); }

    test::Host host;
    TCalendar* calendar = nullptr;
    ChangeLog log;
};

TEST_F(CalendarTest, StartsOnTodayWithoutAnEvent) {
    TCalendar fresh(&host);
    EXPECT_EQ(fresh.CalendarDate(), today());
    EXPECT_EQ(log.count(), 0);
}

// One month and where its numbers must lie. The last row follows from the first day's column and
// the month's length: January 2000 starts in column 6 and has 31 days, so 6 + 31 = 37 cells are
// used, which takes six rows of seven.
struct LayoutCase {
    int year, month;
    GridCell first_day;
    int last_row;  // the last week row with a number in it
};

class CalendarLayout : public CalendarTest, public ::testing::WithParamInterface<LayoutCase> {};

// Checks the layout from both directions: CellOfDay must give the expected cell for day 1, and a
// walk over the 42 week cells with DayAt must find the same cell first. DayAt answers 0 for a
// blank cell, and CellText must agree with it in each cell.
TEST_P(CalendarLayout, PlacesDayOneInItsWeekdayColumnOfRowOne) {
    const LayoutCase& c = GetParam();
    Hold(c.year, c.month, 1);
    EXPECT_EQ(calendar->CellOfDay(1), c.first_day);
    // Read in row order, the numbered cells are 1 .. days without a gap,
    // beginning at the first day's cell; every other cell is blank.
    std::vector<int> numbers;
    // Stays empty until a numbered cell is met, so a grid with no numbers at all is told apart
    // from one that begins in the wrong place.
    std::optional<GridCell> first;
    int last_row = 0;
    for (int row = 1; row <= 6; ++row) {
        for (int col = 0; col < 7; ++col) {
            const int n = calendar->DayAt({row, col});
            if (n == 0) {
                EXPECT_TRUE(calendar->CellText({row, col}).isEmpty());
                continue;
            }
            if (!first) first = GridCell{row, col};
            numbers.push_back(n);
            last_row = row;
            EXPECT_EQ(calendar->CellText({row, col}), QString::number(n));
        }
    }
    // The parentheses matter: they make a vector with one element per day of the month, which iota
    // then fills with 1, 2, 3 and so on. Braces would make a single element holding the month's
    // length.
    std::vector<int> expected(days_in_month(static_cast<std::uint16_t>(c.year), static_cast<std::uint16_t>(c.month)));
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(numbers, expected);
    // Stops the test here if no cell had a number, since the next line reads the optional's value.
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, c.first_day);
    EXPECT_EQ(last_row, c.last_row);
}

INSTANTIATE_TEST_SUITE_P(Months, CalendarLayout,
                         ::testing::Values(LayoutCase{1996, 9, {1, 0}, 5},   // begins on a Sunday
                                           LayoutCase{2000, 1, {1, 6}, 6},   // Saturday, 31 days: six rows
                                           LayoutCase{2015, 2, {1, 0}, 4},   // common February from a Sunday
                                           LayoutCase{1997, 6, {1, 0}, 5},
                                           LayoutCase{2026, 12, {1, 2}, 5}));

// The start of the week is the weekday shown in column 0, counted from Sunday as 0. Changing it
// moves both the header names and the days, but not the held date, so no change event may come of
// it.
TEST_F(CalendarTest, HeaderNamesFollowTheStartOfTheWeek) {
    const char* sunday_first[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int col = 0; col < 7; ++col) EXPECT_EQ(calendar->CellText({kHeaderRow, col}), sunday_first[col]);
    calendar->SetStartOfWeek(1);
    EXPECT_EQ(calendar->CellText({0, 0}), "Mon");
    EXPECT_EQ(calendar->CellText({0, 6}), "Sun");
    Hold(1996, 9, 1);  // a Sunday: now the last column of row 1
    EXPECT_EQ(calendar->CellOfDay(1), (GridCell{1, 6}));
    EXPECT_EQ(log.count(), 0);
}

// Seven cells with six one-pixel lines between them share the client area, hence the 6 taken off
// before dividing by 7. The division drops the remainder, so a few pixels may be left over at the
// right and bottom. The sizes must follow a resize at once.
TEST_F(CalendarTest, CellSizesComeFromTheClientSize) {
    const QRect client = calendar->contentsRect();
    EXPECT_EQ(calendar->ColWidth(), (client.width() - 6) / 7);
    EXPECT_EQ(calendar->RowHeight(), (client.height() - 6) / 7);
    calendar->resize(500, 300);
    EXPECT_EQ(calendar->ColWidth(), (calendar->contentsRect().width() - 6) / 7);
    // Hit-testing and painting use the same rectangles.
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 7; ++col) {
            const auto hit = calendar->CellAt(calendar->CellRect({row, col}).center());
            ASSERT_TRUE(hit);
            EXPECT_EQ(*hit, (GridCell{row, col}));
        }
}

// Pins down which cell a click on a line belongs to. QRect's bottomRight is the last pixel inside
// the rectangle, so one pixel further right and down is the crossing of the two lines that follow
// the cell, and it still counts as that cell.
TEST_F(CalendarTest, AGridLineBelongsToTheCellOnItsLeftOrAboveIt) {
    for (const GridCell cell : {GridCell{0, 0}, GridCell{2, 5}, GridCell{6, 6}}) {
        SCOPED_TRACE(testing::Message() << "row " << cell.row << " column " << cell.col);
        const QRect rect = calendar->CellRect(cell);
        for (const QPoint point : {rect.topLeft(), rect.bottomRight(), rect.bottomRight() + QPoint(1, 1)}) {
            const auto hit = calendar->CellAt(point);
            ASSERT_TRUE(hit);
            EXPECT_EQ(*hit, cell);
        }
    }
    // Past the line after the last row or column, and before the client
    // area, there is no cell.
    const QRect last = calendar->CellRect({kLastWeekRow, kLastColumn});
    // Two pixels past the last cell is one past its line. Each of these two points leaves the grid
    // in one direction only, so the column limit and the row limit are tested separately.
    EXPECT_FALSE(calendar->CellAt(last.bottomRight() + QPoint(2, 0)));
    EXPECT_FALSE(calendar->CellAt(last.bottomRight() + QPoint(0, 2)));
    EXPECT_FALSE(calendar->CellAt(calendar->contentsRect().topLeft() - QPoint(1, 0)));
}

// The write rules: value, whether it changes the date, whether it fails.
struct WriteCase {
    const char* name;
    SplitDate held;
    char part;  // 'y', 'm' or 'd'
    int value;
    SplitDate after;
    bool fails;
};

class CalendarWrite : public CalendarTest, public ::testing::WithParamInterface<WriteCase> {};

// A write ends in one of three ways: the date changes and one event is sent, the value is ignored
// without an event, or EConvertError is thrown. The ignored case is written as after equal to
// held, from which the expected count of 0 or 1 is worked out.
TEST_P(CalendarWrite, FollowsTheWriteRules) {
    const WriteCase& c = GetParam();
    Hold(c.held.year, c.held.month, c.held.day);
    const TDateTime before = calendar->CalendarDate();
    const auto write = [&] {
        const auto v = static_cast<std::int16_t>(c.value);
        if (c.part == 'y') calendar->SetYear(v);
        else if (c.part == 'm') calendar->SetMonth(v);
        else calendar->SetDay(v);
    };
    // A refused write must leave no trace: date, selected cell and event count are as before. An
    // exception of another type is not caught here and so fails the test.
    if (c.fails) {
        try {
            write();
            FAIL() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), "Invalid argument to date encode");
        }
        EXPECT_EQ(calendar->CalendarDate(), before);
        EXPECT_EQ(calendar->Selected(), calendar->CellOfDay(c.held.day));
        EXPECT_EQ(log.count(), 0);
        return;
    }
    write();
    EXPECT_EQ(Held(), c.after);
    const bool changed = !(c.after == c.held);
    // Has to be an ASSERT, because the sender is read from the log's first entry below and that
    // entry exists only if an event came.
    ASSERT_EQ(log.count(), changed ? 1 : 0);
    if (changed) {
        EXPECT_EQ(log.senders[0], calendar);
        EXPECT_EQ(calendar->CalendarDate(), build_date(c.after.year, c.after.month, c.after.day));
        EXPECT_EQ(calendar->Selected(), calendar->CellOfDay(c.after.day));
    }
}

// The line between ignored and refused: a month or day outside its own range is ignored, with the
// day's limit taken from the held month, so 31 in June does nothing. A month or year that is
// acceptable alone but makes an impossible date throws. Moving 31 January to month 2 asks for 31
// February, and the day is not cut to 28.
INSTANTIATE_TEST_SUITE_P(
    Rules, CalendarWrite,
    ::testing::Values(
        WriteCase{"zero year ignored", {1997, 6, 8}, 'y', 0, {1997, 6, 8}, false},
        WriteCase{"negative year ignored", {1997, 6, 8}, 'y', -25536, {1997, 6, 8}, false},
        WriteCase{"same year ignored", {1997, 6, 8}, 'y', 1997, {1997, 6, 8}, false},
        WriteCase{"new year", {1997, 6, 8}, 'y', 2001, {2001, 6, 8}, false},
        WriteCase{"year 2 is a date", {1997, 6, 8}, 'y', 2, {2, 6, 8}, false},
        WriteCase{"year 10000 refused", {1997, 6, 8}, 'y', 10000, {}, true},
        WriteCase{"29 February into a common year", {1996, 2, 29}, 'y', 1997, {}, true},
        WriteCase{"29 February into a leap year", {1996, 2, 29}, 'y', 2000, {2000, 2, 29}, false},
        WriteCase{"month 13 ignored", {1997, 6, 8}, 'm', 13, {1997, 6, 8}, false},
        WriteCase{"month 0 ignored", {1997, 6, 8}, 'm', 0, {1997, 6, 8}, false},
        WriteCase{"new month", {1997, 6, 8}, 'm', 12, {1997, 12, 8}, false},
        WriteCase{"31 January to February", {1997, 1, 31}, 'm', 2, {}, true},
        WriteCase{"31 March to April", {1997, 3, 31}, 'm', 4, {}, true},
        WriteCase{"day past the month ignored", {1997, 6, 8}, 'd', 31, {1997, 6, 8}, false},
        WriteCase{"same day ignored", {1997, 6, 8}, 'd', 8, {1997, 6, 8}, false},
        WriteCase{"new day", {1997, 6, 8}, 'd', 30, {1997, 6, 30}, false},
        WriteCase{"day 29 of a leap February", {1996, 2, 1}, 'd', 29, {1996, 2, 29}, false},
        WriteCase{"day 29 of a common February ignored", {1997, 2, 1}, 'd', 29, {1997, 2, 1}, false}),
    test::CaseName());

// The handler replaces the log's own and reads Month() from inside the event. Seeing 7 there shows
// two things: the new month is stored before the event is sent, and the event is sent during
// SetMonth rather than queued.
TEST_F(CalendarTest, ChangeRunsBeforeTheWriteReturns) {
    Hold(1997, 6, 8);
    std::int16_t seen = 0;
    calendar->OnChange = [&](TObject*) { seen = calendar->Month(); };
    calendar->SetMonth(7);
    EXPECT_EQ(seen, 7);
}

// Selection and held date part ways while the button is down: the press moves the selection, the
// release commits it. With day 1 in column 0, a cell's day is (row - 1) * 7 + column + 1, so row
// 3, column 3 holds 14 + 4 = 18.
TEST_F(CalendarTest, ClickOnADayCommitsItOnRelease) {
    Hold(1997, 6, 8);  // June 1997 begins on a Sunday
    QTest::mousePress(calendar, Qt::LeftButton, {}, CenterOf(3, 3));  // day 18
    EXPECT_EQ(calendar->Day(), 8) << "nothing is committed before the release";
    EXPECT_EQ(calendar->Selected(), (GridCell{3, 3}));
    QTest::mouseRelease(calendar, Qt::LeftButton, {}, CenterOf(3, 3));
    EXPECT_EQ(calendar->Day(), 18);
    EXPECT_EQ(log.count(), 1);
}

TEST_F(CalendarTest, ClicksThatCommitNothing) {
    Hold(1997, 6, 8);
    // A blank cell, pressed and released there.
    QTest::mouseClick(calendar, Qt::LeftButton, {}, CenterOf(6, 6));
    // The header row.
    QTest::mouseClick(calendar, Qt::LeftButton, {}, CenterOf(0, 2));
    // The right button.
    QTest::mouseClick(calendar, Qt::RightButton, {}, CenterOf(4, 4));
    // The held day again.
    QTest::mouseClick(calendar, Qt::LeftButton, {}, CenterOf(2, 0));
    // Checked once after the four clicks, which works because each one must leave the calendar as
    // it was. Row 6, column 6 would be day 42 and is blank, row 4, column 4 is day 26, and row 2,
    // column 0 is the held day 8.
    EXPECT_EQ(calendar->Day(), 8);
    EXPECT_EQ(calendar->Selected(), calendar->CellOfDay(8));
    EXPECT_EQ(log.count(), 0);
}

// The first click commits day 9 normally. The second press is aimed at a different day, 12, so a
// commit by mistake would show up in the date and the count.
TEST_F(CalendarTest, SecondPressOfADoubleClickCommitsNothing) {
    Hold(1997, 6, 8);
    QTest::mouseClick(calendar, Qt::LeftButton, {}, CenterOf(2, 1));  // day 9
    ASSERT_EQ(log.count(), 1);
    // The second press of a double click arrives as a double-click event.
    const QPoint at = CenterOf(2, 4);  // day 12
    // The two events are built by hand so that the double-click press can land on another cell
    // than the click before it. In the release below, the set of buttons still held is empty, as
    // Qt reports it once the button is up.
    QMouseEvent second(QEvent::MouseButtonDblClick, at, calendar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(calendar, &second);
    QMouseEvent release(QEvent::MouseButtonRelease, at, calendar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(calendar, &release);
    EXPECT_EQ(calendar->Day(), 9);
    EXPECT_EQ(calendar->Selected(), calendar->CellOfDay(9));
    EXPECT_EQ(log.count(), 1);
}

// A blank cell neither ends a drag nor clears the selection. The press on a blank still starts the
// drag, the move onto day 30 selects it, and the release over another blank commits that last
// selected day.
TEST_F(CalendarTest, DragFollowsNumberedCellsAndCommitsOnRelease) {
    Hold(1997, 6, 8);
    QTest::mousePress(calendar, Qt::LeftButton, {}, CenterOf(5, 6));  // blank: nothing selected
    EXPECT_EQ(calendar->Selected(), calendar->CellOfDay(8));
    QTest::mouseMove(calendar, CenterOf(5, 1));  // day 30
    EXPECT_EQ(calendar->Selected(), (GridCell{5, 1}));
    QTest::mouseMove(calendar, CenterOf(5, 5));  // blank: the selection stays
    EXPECT_EQ(calendar->Selected(), (GridCell{5, 1}));
    EXPECT_EQ(log.count(), 0);
    QTest::mouseRelease(calendar, Qt::LeftButton, {}, CenterOf(5, 5));
    EXPECT_EQ(calendar->Day(), 30);
    EXPECT_EQ(log.count(), 1);
}

// The test sends no move between press and release, so the release must look up the cell under the
// pointer itself before it commits.
TEST_F(CalendarTest, PressOnABlankAndReleaseOverADaySelectsIt) {
    Hold(1997, 6, 8);
    QTest::mousePress(calendar, Qt::LeftButton, {}, CenterOf(6, 6));
    QTest::mouseRelease(calendar, Qt::LeftButton, {}, CenterOf(4, 2));  // day 24
    EXPECT_EQ(calendar->Day(), 24);
    EXPECT_EQ(log.count(), 1);
}

TEST_F(CalendarTest, DraggingOutsideStepsOneCellEverySixtyMilliseconds) {
    Hold(1997, 6, 8);  // row 2, column 0
    QTest::mousePress(calendar, Qt::LeftButton, {}, CenterOf(2, 3));  // day 11
    // Below and right of the grid: one step down and right each tick.
    const QPoint outside(calendar->width() + 40, calendar->height() + 40);
    QTest::mouseMove(calendar, outside);
    EXPECT_EQ(calendar->Selected(), (GridCell{2, 3})) << "the first step waits for the timer";
    // The steps come on the timer's ticks; a busy machine may hold the
    // test back past several, or the first one late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->Selected().row > 2; }, 5000));
    const GridCell moved = calendar->Selected();
    EXPECT_EQ(moved.col - 3, moved.row - 2) << "diagonal steps toward the pointer";
    // It stops at the last numbered cell toward the pointer (day 30 is in
    // row 5, column 1; row 6 is blank).
    QTest::qWait(TCalendar::kScrollMs * 8);
    EXPECT_NE(calendar->DayAt(calendar->Selected()), 0);
    EXPECT_EQ(log.count(), 0);
    QTest::mouseRelease(calendar, Qt::LeftButton, {}, outside);
    EXPECT_EQ(calendar->Day(), calendar->DayAt(calendar->Selected()));
    EXPECT_EQ(log.count(), 1);
    // Released: no more steps.
    const GridCell after = calendar->Selected();
    QTest::qWait(TCalendar::kScrollMs * 3);
    EXPECT_EQ(calendar->Selected(), after);
}

// Showing an error while the button is down has to end the drag. The move outside the calendar
// gives the drag timer a reason to run, so the later wait can show that it was stopped and does
// not move the selection away from day 8 again.
TEST_F(CalendarTest, CancelModeStopsTheDragAndKeepsTheHeldDay) {
    test::ErrorRecorder recorder;
    Hold(1997, 6, 8);
    QTest::mousePress(calendar, Qt::LeftButton, {}, CenterOf(3, 3));
    QTest::mouseMove(calendar, QPoint(-50, -50));
    Application->ShowException({});  // no box: the recorder answers
    EXPECT_EQ(calendar->Selected(), calendar->CellOfDay(8));
    QTest::qWait(TCalendar::kScrollMs * 3);
    EXPECT_EQ(calendar->Selected(), calendar->CellOfDay(8));
    // The release comes over day 18, the cell first pressed. It would commit that day if the drag
    // were still going on.
    QTest::mouseRelease(calendar, Qt::LeftButton, {}, CenterOf(3, 3));
    EXPECT_EQ(calendar->Day(), 8);
    EXPECT_EQ(log.count(), 0);
}

// One key press from a held date. A key that cannot move and a key whose target is refused are
// both written with day_after equal to the held day.
struct KeyCase {
    const char* name;
    SplitDate held;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int day_after;  // the held day when the move is refused
};

class CalendarKeys : public CalendarTest, public ::testing::WithParamInterface<KeyCase> {};

// The target cell is worked out first, then judged: page keys move five rows and are clamped to
// rows 1 to 6, and a target in the header or on a blank is refused. From 29 June 1997 in row 5,
// page up aims at row 0, is clamped to row 1 and lands on day 1. From 2 June, page down reaches
// row 6, which is blank, so the day stays 2.
TEST_P(CalendarKeys, MoveAndCommitOrRefuse) {
    const KeyCase& c = GetParam();
    Hold(c.held.year, c.held.month, c.held.day);
    QTest::keyClick(calendar, c.key, c.modifiers);
    EXPECT_EQ(calendar->Day(), c.day_after);
    EXPECT_EQ(calendar->Month(), c.held.month) << "never leaves the month";
    EXPECT_EQ(log.count(), c.day_after == c.held.day ? 0 : 1);
    // After a refused move the selection must be back on the held day, not left on the cell the
    // key aimed at.
    EXPECT_EQ(calendar->Selected(), calendar->CellOfDay(c.day_after));
}

// June 1997: day 1 in column 0 of row 1, day 30 in column 1 of row 5.
// December 2026: day 1 in column 2 of row 1, day 31 in column 4 of row 5.
INSTANTIATE_TEST_SUITE_P(
    Keys, CalendarKeys,
    ::testing::Values(KeyCase{"right", {1997, 6, 8}, Qt::Key_Right, {}, 9},
                      KeyCase{"left", {1997, 6, 9}, Qt::Key_Left, {}, 8},
                      KeyCase{"down", {1997, 6, 8}, Qt::Key_Down, {}, 15},
                      KeyCase{"up", {1997, 6, 15}, Qt::Key_Up, {}, 8},
                      KeyCase{"right at the end of a week stays", {1997, 6, 14}, Qt::Key_Right, {}, 14},
                      KeyCase{"left at the start of a week stays", {1997, 6, 8}, Qt::Key_Left, {}, 8},
                      KeyCase{"up into the header refused", {1997, 6, 3}, Qt::Key_Up, {}, 3},
                      KeyCase{"up onto a blank refused", {2026, 12, 7}, Qt::Key_Up, {}, 7},
                      KeyCase{"down onto a blank refused", {1997, 6, 25}, Qt::Key_Down, {}, 25},
                      KeyCase{"home", {1997, 6, 11}, Qt::Key_Home, {}, 8},
                      KeyCase{"end", {1997, 6, 11}, Qt::Key_End, {}, 14},
                      KeyCase{"home onto a blank refused", {2026, 12, 3}, Qt::Key_Home, {}, 3},
                      KeyCase{"page down clamps to row 6", {1997, 6, 2}, Qt::Key_PageDown, {}, 2},
                      KeyCase{"page down onto a blank refused", {2000, 1, 1}, Qt::Key_PageDown, {}, 1},
                      KeyCase{"page up clamps to row 1", {1997, 6, 29}, Qt::Key_PageUp, {}, 1},
                      KeyCase{"ctrl home", {1997, 6, 20}, Qt::Key_Home, Qt::ControlModifier, 1},
                      KeyCase{"ctrl home onto a blank refused", {2026, 12, 20}, Qt::Key_Home, Qt::ControlModifier, 20},
                      KeyCase{"ctrl end onto a blank refused", {1997, 6, 20}, Qt::Key_End, Qt::ControlModifier, 20},
                      // Column 6 of row 6 is day 36 or more: always blank.
                      KeyCase{"ctrl end from a six row month refused", {2000, 1, 30}, Qt::Key_End,
                              Qt::ControlModifier, 30}),
    test::CaseName());

TEST_F(CalendarTest, PageDownFromRowOneOfASixRowMonth) {
    Hold(2000, 1, 2);  // row 2, column 0 (1 January 2000 is a Saturday)
    QTest::keyClick(calendar, Qt::Key_PageDown);
    // Row 2 + 5 = row 7, clamped to row 6: day 30.
    EXPECT_EQ(calendar->Day(), 30);
    // Back up five rows is column 0 of row 1: blank, refused.
    QTest::keyClick(calendar, Qt::Key_PageUp);
    EXPECT_EQ(calendar->Day(), 30);
    QTest::keyClick(calendar, Qt::Key_Right);
    QTest::keyClick(calendar, Qt::Key_PageUp);  // column 1 of row 1 is blank too
    EXPECT_EQ(calendar->Day(), 31);
    // The two events are the page down to day 30 and the right arrow to day 31. The refused page
    // up keys add none.
    EXPECT_EQ(log.count(), 2);
}

// The line edit is made after the calendar on the same window, so Tab should lead to it. It needs
// its own show() because its parent is already visible, and Qt does not give the focus to a hidden
// widget.
TEST_F(CalendarTest, TabIsNotTaken) {
    QLineEdit next(&host);
    next.setGeometry(10, 200, 100, 20);
    next.show();
    calendar->setFocus();
    ASSERT_TRUE(calendar->hasFocus());
    QTest::keyClick(calendar, Qt::Key_Tab);
    EXPECT_TRUE(next.hasFocus());
    EXPECT_EQ(log.count(), 0);
}

// ---------------------------------------------------------------- painting

// The area of every paint a widget receives.
class PaintLog : public QObject {
public:
    // Starts logging as soon as it is made. Qt drops the filter when this object is destroyed, so
    // a log local to a loop covers one step.
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    // Adds up the regions of the paint events, then returns false so that the widget still
    // receives each event and really paints.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion painted;
};

// Lets requested repaints take place. Qt's update() only queues a paint, and the second pass
// handles events that the first one gave rise to.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The steps run in order on one calendar, each from where the last one ended: 15, 16, then 2
// January, then February. Moving a step changes which cells the later ones should repaint.
TEST_F(CalendarTest, AChangeRepaintsOnlyTheCellsItChanges) {
    Hold(1997, 1, 15);  // a Wednesday
    // The paints still waiting from the setup and from Hold must be done before the first log is
    // installed, or they would count as the first step's.
    settle();
    const auto cell = [&](int day) { return QRegion(calendar->CellRect(calendar->CellOfDay(day))); };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<QRegion()> expected;
    };
    const std::vector<Step> steps = {
        {"an arrow key", [&] { QTest::keyClick(calendar, Qt::Key_Right); }, [&] { return cell(15) + cell(16); }},
        {"a new day", [&] { calendar->SetDay(2); }, [&] { return cell(16) + cell(2); }},
        {"the focus leaving", [&] { calendar->clearFocus(); }, [&] { return cell(2); }},
        {"the same day again", [&] { calendar->SetDay(2); }, [] { return QRegion(); }},
        // January 1997 began on a Wednesday, February 1997 on a Saturday:
        // the week cells 3 to 33 (row by row from 0) read otherwise, the
        // three before and the eight after are blank in both. Many cells
        // are repainted as the one rectangle round them, the lines between
        // them included.
        {"a new month",
         [&] { calendar->SetMonth(2); },
         [&] {
             QRect changed;
             // Adding kGridColumns skips the header row: n = 3 gives index 10, which is row 1,
             // column 3. Uniting the rectangles gives the smallest one round them all, here rows 1
             // to 5 in full, so it also takes in the blank week cells 0 to 2 and 34.
             for (int n = 3; n <= 33; ++n) changed |= calendar->CellRect(cell_of_index(kGridColumns + n));
             return QRegion(changed);
         }},
    };
    for (const Step& step : steps) {
        PaintLog log(calendar);
        step.act();
        settle();
        // Worked out after the action. In the steps that ask for a day's cell, the month is still
        // January, so old and new days are both found in the same layout.
        const QRegion expected = step.expected();
        // A paint may cover more only where nothing changes; here it
        // covers exactly the changed cells, and never the frame.
        EXPECT_EQ(log.painted.isEmpty(), expected.isEmpty()) << step.what;
        // Taking the regions from each other in both directions tests for equality, while telling
        // too much painting apart from too little in the message.
        EXPECT_TRUE((log.painted - expected).isEmpty()) << step.what << ": painted beyond the changed cells";
        EXPECT_TRUE((expected - log.painted).isEmpty()) << step.what << ": a changed cell was not painted";
    }
}

// What the window shows after each change, repainted piecemeal, is what a
// fresh paint of the whole calendar draws.
TEST_F(CalendarTest, TheWindowShowsWhatAFreshPaintDraws) {
    Hold(1997, 1, 15);
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"arrows", [&] { QTest::keyClick(calendar, Qt::Key_Right), QTest::keyClick(calendar, Qt::Key_Down); }},
        {"page down", [&] { QTest::keyClick(calendar, Qt::Key_PageDown); }},
        {"a new day", [&] { calendar->SetDay(3); }},
        {"a click", [&] { QTest::mouseClick(calendar, Qt::LeftButton, {}, CenterOf(2, 1)); }},
        {"a new month", [&] { calendar->SetMonth(3); }},
        {"a new year", [&] { calendar->SetYear(2001); }},
        {"the focus leaving", [&] { calendar->clearFocus(); }},
        {"the focus back", [&] { calendar->setFocus(); }},
        {"another first day of the week", [&] { calendar->SetStartOfWeek(1); }},
    };
    for (const auto& [what, act] : steps) {
        act();
        settle();
        // Reads what is really on the screen, at the calendar's place in the host window, so the
        // change must have been painted first. grab() below instead draws the whole widget anew
        // into an image of its own.
        const QImage shown = host.screen()
                                 ->grabWindow(host.winId(), calendar->x(), calendar->y(), calendar->width(),
                                              calendar->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        // Both pictures are brought to the same format, so that a difference in how they are
        // stored does not count as a difference in the pixels.
        const QImage fresh = calendar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), fresh.size()) << what;
        EXPECT_TRUE(shown == fresh) << what;
    }
}

// ------------------------------------------------------ focus and texts

// The calendar painted anew at a device pixel ratio on its host, whose
// place in the host puts the cells' edges between device pixels at a
// ratio that is not whole; the picture's pixels are device pixels.
QImage painted_at(QWidget& host, qreal ratio) {
    QImage image((QSizeF(host.size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    host.render(&image);
    image.setDevicePixelRatio(1);
    return image;
}

// A cell's device pixels in such a picture: its edges scaled and rounded,
// as the raster engine fills a rectangle.
QRect device_cell(const TCalendar& calendar, GridCell cell, qreal ratio) {
    const QRectF r = QRectF(calendar.CellRect(cell).translated(calendar.pos()));
    const int left = qRound(r.left() * ratio), top = qRound(r.top() * ratio);
    return QRect(left, top, qRound(r.right() * ratio) - left, qRound(r.bottom() * ratio) - top);
}

// The frame's width in device pixels that the focus must reach: two
// logical pixels, exactly at a whole ratio, to a device pixel at another,
// as every other keyboard stop's ring.
void expect_frame_width(int width, qreal ratio, const std::string& what) {
    if (ratio == std::floor(ratio)) EXPECT_EQ(width, 2 * ratio) << what;
    else EXPECT_LE(std::abs(width - 2 * ratio), 1.0) << what;
    EXPECT_GE(width, 2) << what;
}

struct FrameCase {
    const char* name;
    QColor base, text, highlight, highlighted_text;
    bool text_colour;  // the frame in the text colour, else the day's
};

class CalendarFocusFrame : public CalendarTest,
                           public ::testing::WithParamInterface<std::tuple<FrameCase, qreal>> {};

// Tabbing into the calendar changes a closed line two logical pixels wide
// along the inside of the selected day's cell, every pixel of it by 3:1
// or more, and nothing else: not the number, not the grid, not another
// cell; at each pixel ratio, in light, dark and high-contrast palettes and
// one whose text colour is its highlight.
TEST_P(CalendarFocusFrame, IsATwoPixelLineRoundTheDayThatStandsOut) {
    const auto& [c, ratio] = GetParam();
    QPalette palette = calendar->palette();
    palette.setColor(QPalette::Base, c.base);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::Highlight, c.highlight);
    palette.setColor(QPalette::HighlightedText, c.highlighted_text);
    calendar->setPalette(palette);
    Hold(1997, 1, 15);
    calendar->clearFocus();
    settle();
    const QImage off = painted_at(host, ratio);
    calendar->setFocus();
    settle();
    ASSERT_TRUE(calendar->hasFocus());
    const QImage on = painted_at(host, ratio);
    ASSERT_EQ(on.size(), off.size());

    const QRect cell = device_cell(*calendar, calendar->Selected(), ratio);
    const auto strong = [&](int x, int y) { return contrast_ratio(on.pixelColor(x, y), off.pixelColor(x, y)) >= 3.0; };
    QRect stray;
    for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x)
            if (!cell.contains(x, y) && on.pixel(x, y) != off.pixel(x, y)) stray |= QRect(x, y, 1, 1);
    EXPECT_TRUE(stray.isNull()) << "changed outside the selected cell: " << stray.width() << "x" << stray.height()
                                << "+" << stray.x() << "+" << stray.y();
    // Closed one-pixel rings from the cell's edge inward, each changed
    // whole by 3:1 or more; inside them nothing changes.
    int width = 0;
    for (;; ++width) {
        const QRect ring = cell.adjusted(width, width, -width, -width);
        if (ring.width() < 3 || ring.height() < 3) break;
        bool whole = true;
        for (int x = ring.left(); x <= ring.right(); ++x) whole = whole && strong(x, ring.top()) && strong(x, ring.bottom());
        for (int y = ring.top(); y <= ring.bottom(); ++y) whole = whole && strong(ring.left(), y) && strong(ring.right(), y);
        if (!whole) break;
    }
    expect_frame_width(width, ratio, "the frame's width");
    const QRect inside = cell.adjusted(width, width, -width, -width);
    int changed_inside = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) changed_inside += on.pixel(x, y) != off.pixel(x, y);
    EXPECT_EQ(changed_inside, 0) << "the number or its highlight changed with the focus";
    // One colour all round: the palette's text colour where it stands out
    // from the highlight, else the day's own.
    const QColor expected = c.text_colour ? c.text : c.highlighted_text;
    EXPECT_EQ(on.pixelColor(cell.topLeft()), expected) << qPrintable(on.pixelColor(cell.topLeft()).name());
    EXPECT_EQ(on.pixelColor(cell.bottomRight()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    PalettesAndRatios, CalendarFocusFrame,
    ::testing::Combine(
        ::testing::Values(
            FrameCase{"light_standard", QColor("#ffffff"), QColor("#000000"), QColor("#308cc6"), QColor("#ffffff"), true},
            FrameCase{"adwaita_dark", QColor("#2d2d2d"), QColor("#ffffff"), QColor("#15539e"), QColor("#ffffff"), true},
            FrameCase{"high_contrast", QColor("#ffffff"), QColor("#000000"), QColor("#1aebff"), QColor("#000000"), true},
            FrameCase{"text_as_dark_as_the_highlight", QColor("#ffffff"), QColor("#1b3f8b"), QColor("#1b3f8b"),
                      QColor("#ffffff"), false}),
        ::testing::Values(1.0, 1.25, 1.5, 2.0)),
    [](const auto& info) {
        std::string name = std::string(std::get<0>(info.param).name) + "_at_" +
                           QString::number(std::get<1>(info.param)).toStdString();
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// The colour most pixels of a rectangle have.
QRgb most_common(const QImage& image, const QRect& r) {
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y)];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The bounding box of the pixels of a rectangle that are not `back`.
QRect ink_in(const QImage& image, const QRect& r, QRgb back) {
    QRect ink;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) != back) ink |= QRect(x, y, 1, 1);
    return ink;
}

struct FontCase {
    const char* family;
    QSize calendar;  // as the window gives it: its size follows the face's height
    qreal ratio;
    // Whether the texts fit the cells at the face's own size (1), need it
    // smaller (-1), or either (0).
    int fits_as_it_is;
};

class CalendarTexts : public CalendarTest, public ::testing::WithParamInterface<FontCase> {};

// In each face of the desktops the program meets, in the calendar's sizes
// in the window and at each pixel ratio (a desktop's resolution becomes
// one), every day number and day name keeps its ink inside its cell by
// the focus frame's width, so that none meets a grid line or the frame;
// the selected day's highlight covers its whole number, with and without
// the focus, and the frame stays whole round it. A face that fits keeps
// its size.
TEST_P(CalendarTexts, KeepInsideTheirCellsAndTheFrame) {
    const FontCase& c = GetParam();
    QFont font(QString::fromLatin1(c.family));
    font.setPixelSize(13);  // the window's font
    calendar->setFont(font);
    ASSERT_TRUE(QFontInfo(calendar->font()).family().startsWith(QString::fromLatin1(c.family)))
        << "the face is missing: scripts/install-deps.sh installs the test fonts";
    calendar->resize(c.calendar);
    Hold(1997, 3, 12);  // 31 days over six rows, the 12th selected in the middle
    const int margin = TCalendar::FocusFrameWidth(c.ratio);
    expect_frame_width(margin, c.ratio, "the margin");
    for (const bool focused : {false, true}) {
        if (focused) calendar->setFocus();
        else calendar->clearFocus();
        settle();
        const QImage image = painted_at(host, c.ratio);
        for (int index = 0; index < kGridCells; ++index) {
            const GridCell cell = cell_of_index(index);
            if (calendar->CellText(cell).isEmpty()) continue;
            const std::string what = calendar->CellText(cell).toStdString() + (focused ? " focused" : "");
            const QRect rect = device_cell(*calendar, cell, c.ratio);
            const QRect inner = rect.adjusted(margin, margin, -margin, -margin);
            const bool frame = focused && cell == calendar->Selected();
            // The cell's own colour: its highlight for the selected day.
            const QRgb back = most_common(image, inner);
            if (cell == calendar->Selected())
                EXPECT_GE(contrast_ratio(QColor(back), calendar->palette().color(QPalette::Base)), 1.5) << what;
            const QRect ink = ink_in(image, frame ? inner : rect, back);
            ASSERT_FALSE(ink.isNull()) << what;
            EXPECT_TRUE(inner.contains(ink)) << what << ": ink " << ink.width() << "x" << ink.height() << "+"
                                             << ink.x() << "+" << ink.y() << " in a cell " << rect.width() << "x"
                                             << rect.height() << "+" << rect.x() << "+" << rect.y();
            if (frame) {
                const QRgb line = image.pixel(rect.topLeft());
                int broken = 0;
                for (int y = rect.top(); y <= rect.bottom(); ++y)
                    for (int x = rect.left(); x <= rect.right(); ++x)
                        broken += !inner.contains(x, y) && image.pixel(x, y) != line;
                EXPECT_EQ(broken, 0) << what << ": the frame is crossed";
            }
        }
    }
    const QFont shown = calendar->CellFont(c.ratio);
    if (c.fits_as_it_is > 0) EXPECT_EQ(shown, calendar->font());
    if (c.fits_as_it_is < 0) EXPECT_LT(QFontInfo(shown).pointSizeF(), QFontInfo(calendar->font()).pointSizeF());
    EXPECT_GE(QFontInfo(shown).pointSizeF(), QFontInfo(calendar->font()).pointSizeF() * TCalendar::kMinFontShare);
}

// The calendar's sizes in the window: with a face as tall as Liberation
// Sans, and with the lower faces (FreeSans, Lato), for which the window
// is made smaller.
constexpr QSize kTallFaceCalendar(264, 113), kLowFaceCalendar(229, 98);

std::vector<FontCase> font_cases() {
    std::vector<FontCase> cases;
    for (const char* family : {"DejaVu Sans", "Liberation Sans", "Noto Sans", "URW Gothic", "FreeSans", "Lato"})
        for (const QSize size : {kTallFaceCalendar, kLowFaceCalendar})
            for (const qreal ratio : {1.0, 1.25, 1.5, 2.0})
                cases.push_back({family, size, ratio, ratio != 1 ? 0 : size == kTallFaceCalendar ? 1 : -1});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faces, CalendarTexts, ::testing::ValuesIn(font_cases()), [](const auto& info) {
    std::string name = std::string(info.param.family) + (info.param.calendar == kTallFaceCalendar ? "_tall" : "_low") +
                       "_at_" + QString::number(info.param.ratio).toStdString();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// The grid lines stand out from the week and header cells at least as
// much as the light standard palette's mid tone does (1.984 and 1.726),
// whatever the palette's own mid tone.
struct GridCase {
    const char* name;
    QColor base, button, mid;
    bool mid_kept;
};

class CalendarGrid : public ::testing::TestWithParam<GridCase> {};

// Needs no window or calendar, since GridColor works from the palette alone.
TEST_P(CalendarGrid, LinesStandOutFromTheCells) {
    const GridCase& c = GetParam();
    QPalette palette;
    palette.setColor(QPalette::Base, c.base);
    palette.setColor(QPalette::Button, c.button);
    palette.setColor(QPalette::Mid, c.mid);
    const QColor line = TCalendar::GridColor(palette);
    // The limits sit just under 1.984 and 1.726, so that rounding does not fail the light standard
    // palette, whose mid tone must be kept.
    EXPECT_GE(contrast_ratio(line, c.base), 1.98) << qPrintable(line.name());
    EXPECT_GE(contrast_ratio(line, c.button), 1.725) << qPrintable(line.name());
    if (c.mid_kept) EXPECT_EQ(line, c.mid);
    // Away from the cells, not through them: lighter on dark cells.
    if (!c.mid_kept) EXPECT_EQ(line.lightnessF() > c.mid.lightnessF(), c.base.lightnessF() < 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, CalendarGrid,
    ::testing::Values(GridCase{"light_standard", QColor("#ffffff"), QColor("#efefef"), QColor("#b8b8b8"), true},
                      GridCase{"adwaita_dark", QColor("#242424"), QColor("#323232"), QColor("#262626"), false},
                      GridCase{"light_with_a_pale_mid", QColor("#ffffff"), QColor("#efefef"), QColor("#e0e0e0"),
                               false},
                      GridCase{"high_contrast", QColor("#000000"), QColor("#000000"), QColor("#a0a0a0"), true},
                      GridCase{"dark_mid_equal_to_base", QColor("#1e1e1e"), QColor("#1e1e1e"), QColor("#1e1e1e"),
                               false}),
    test::CaseName());

}  // namespace
}  // namespace gestavo
