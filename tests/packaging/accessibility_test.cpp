// What assistive technology reads from Gestavo, through Qt's accessibility
// API in this process: the calendar's table of cells and its selection,
// the calendar's announcements when the selection moves, and the names of
// the main window's controls.
//
// The main (accessibility_main.cpp) switches Qt's accessibility on and
// records every accessibility event in accessibility_events().
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFrame>
#include <QTest>

#include "accessibility_events.h"
#include "classlib/application.h"
#include "classlib/calendar.h"
#include "classlib/stdctrls.h"
#include "tests/support/test_support.h"
#include "ui/Setupdlg.h"

namespace gestavo {
namespace {

class CalendarAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(320, 160);
        calendar = new TCalendar(&host);
        calendar->setGeometry(10, 10, 282, 120);
        calendar->setFocusPolicy(Qt::StrongFocus);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        calendar->setFocus();
        Hold(2026, 12, 22);
        iface = QAccessible::queryAccessibleInterface(calendar);
        ASSERT_NE(iface, nullptr);
        table = iface->tableInterface();
        ASSERT_NE(table, nullptr);
        accessibility_events().clear();
    }

    void Hold(int y, int m, int d) { test::Hold(*calendar, y, m, d); }

    QString CellName(int row, int col) const {
        QAccessibleInterface* cell = table->cellAt(row, col);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
    }

    QAccessibleInterface* OnlySelectedCell() const {
        const QList<QAccessibleInterface*> selected = table->selectedCells();
        EXPECT_EQ(selected.size(), 1);
        EXPECT_EQ(table->selectedCellCount(), 1);
        return selected.isEmpty() ? nullptr : selected.front();
    }

    QWidget host;
    TCalendar* calendar = nullptr;
    QAccessibleInterface* iface = nullptr;
    QAccessibleTableInterface* table = nullptr;
};

TEST_F(CalendarAccessibleTest, IsATableOfSevenBySevenCells) {
    EXPECT_EQ(iface->role(), QAccessible::Table);
    EXPECT_EQ(table->rowCount(), 7);
    EXPECT_EQ(table->columnCount(), 7);
    EXPECT_EQ(iface->childCount(), 49);
    EXPECT_EQ(table->cellAt(7, 0), nullptr);
    EXPECT_EQ(table->cellAt(0, 7), nullptr);
    EXPECT_EQ(table->cellAt(-1, 0), nullptr);
    EXPECT_EQ(iface->child(49), nullptr);
    EXPECT_EQ(iface->child(-1), nullptr);
}

TEST_F(CalendarAccessibleTest, CellsKnowTheirPlaceAndTheirTable) {
    for (int index : {0, 6, 7, 25, 48}) {
        SCOPED_TRACE(index);
        QAccessibleInterface* cell = iface->child(index);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell, table->cellAt(index / 7, index % 7));  // one interface per cell
        EXPECT_EQ(iface->indexOfChild(cell), index);
        EXPECT_EQ(cell->parent(), iface);
        QAccessibleTableCellInterface* place = cell->tableCellInterface();
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->rowIndex(), index / 7);
        EXPECT_EQ(place->columnIndex(), index % 7);
        EXPECT_EQ(place->rowExtent(), 1);
        EXPECT_EQ(place->columnExtent(), 1);
        EXPECT_EQ(place->table(), iface);
    }
}

TEST_F(CalendarAccessibleTest, HeaderRowNamesTheWeekdaysFromTheStartOfWeek) {
    const struct {
        int start;
        const char* first;
        const char* last;
        const char* first_full;
    } cases[] = {{0, "Sun", "Sat", "Sunday"}, {1, "Mon", "Sun", "Monday"}, {6, "Sat", "Fri", "Saturday"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        calendar->SetStartOfWeek(c.start);
        EXPECT_EQ(CellName(0, 0), c.first);
        EXPECT_EQ(CellName(0, 6), c.last);
        EXPECT_EQ(table->cellAt(0, 0)->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(table->cellAt(0, 0)->text(QAccessible::Description), c.first_full);
        EXPECT_EQ(table->columnDescription(0), c.first_full);
    }
}

TEST_F(CalendarAccessibleTest, WeekCellsReadTheirDayNumberAndBlankCellsNothing) {
    // December 2026 begins on a Tuesday and ends on a Thursday in row 5;
    // February 2026 begins on a Sunday and fills exactly four rows.
    const struct {
        int year, month, row, col;
        const char* name;
    } cases[] = {
        {2026, 12, 1, 1, ""},   {2026, 12, 1, 2, "1"},  {2026, 12, 5, 4, "31"},
        {2026, 12, 5, 5, ""},   {2026, 12, 6, 0, ""},   {2026, 2, 1, 0, "1"},
        {2026, 2, 4, 6, "28"},  {2026, 2, 5, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << " row " << c.row << " col " << c.col);
        Hold(c.year, c.month, 1);
        EXPECT_EQ(CellName(c.row, c.col), c.name);
        EXPECT_EQ(table->cellAt(c.row, c.col)->role(), QAccessible::Cell);
        // Only a numbered cell can be chosen.
        EXPECT_EQ(table->cellAt(c.row, c.col)->state().selectable, *c.name != '\0');
    }
}

TEST_F(CalendarAccessibleTest, CellsThatWereAskedForFollowANewMonth) {
    QAccessibleInterface* first_of_december = table->cellAt(1, 2);
    ASSERT_EQ(first_of_december->text(QAccessible::Name), "1");
    Hold(2026, 2, 1);
    EXPECT_EQ(table->cellAt(1, 2), first_of_december);
    EXPECT_EQ(first_of_december->text(QAccessible::Name), "3");
}

TEST_F(CalendarAccessibleTest, TheSelectionIsTheHeldDaysCell) {
    QAccessibleInterface* cell = OnlySelectedCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QString::number(calendar->Day()));
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), calendar->Selected().row);
    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), calendar->Selected().col);
    EXPECT_TRUE(cell->tableCellInterface()->isSelected());
    EXPECT_TRUE(cell->state().selected);
    EXPECT_TRUE(cell->state().focused);
    EXPECT_EQ(iface->focusChild(), cell);
    EXPECT_EQ(cell->text(QAccessible::Description), "Tuesday 22 December 2026");
    // No other cell says it is selected.
    int selected = 0;
    for (int i = 0; i < 49; ++i) selected += iface->child(i)->state().selected ? 1 : 0;
    EXPECT_EQ(selected, 1);
}

TEST_F(CalendarAccessibleTest, TheSelectionFollowsTheKeyboard) {
    const struct {
        Qt::Key key;
        int day;
    } moves[] = {{Qt::Key_Right, 23}, {Qt::Key_Down, 30}, {Qt::Key_Home, 27}, {Qt::Key_Up, 20}, {Qt::Key_Left, 20}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.day);
        QTest::keyClick(calendar, move.key);
        ASSERT_EQ(calendar->Day(), move.day);
        QAccessibleInterface* cell = OnlySelectedCell();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), QString::number(move.day));
        EXPECT_EQ(cell, table->cellAt(calendar->Selected().row, calendar->Selected().col));
        EXPECT_EQ(iface->focusChild(), cell);
    }
}

TEST_F(CalendarAccessibleTest, WithoutFocusNoCellIsFocused) {
    calendar->clearFocus();
    EXPECT_EQ(iface->focusChild(), nullptr);
    EXPECT_FALSE(OnlySelectedCell()->state().focused);
    EXPECT_TRUE(OnlySelectedCell()->state().selected);
}

TEST_F(CalendarAccessibleTest, ValueAndDescriptionSayTheWholeDate) {
    const struct {
        int year, month, day;
        const char* words;
    } cases[] = {
        {2026, 12, 22, "Tuesday 22 December 2026"},
        {2024, 2, 29, "Thursday 29 February 2024"},
        {1997, 6, 8, "Sunday 8 June 1997"},
        {1, 1, 1, "Monday 1 January 1"},
        {9999, 12, 31, "Friday 31 December 9999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        Hold(c.year, c.month, c.day);
        EXPECT_EQ(iface->text(QAccessible::Value), c.words);
        EXPECT_EQ(iface->text(QAccessible::Description), c.words);
    }
    calendar->setAccessibleDescription(QStringLiteral("The reference date"));
    EXPECT_EQ(iface->text(QAccessible::Description), "The reference date");
    EXPECT_EQ(iface->text(QAccessible::Value), "Friday 31 December 9999");
}

TEST_F(CalendarAccessibleTest, PointsFindTheirCells) {
    for (const GridCell cell : {GridCell{0, 0}, GridCell{4, 3}, GridCell{6, 6}}) {
        SCOPED_TRACE(testing::Message() << cell.row << "," << cell.col);
        const QPoint centre = calendar->mapToGlobal(calendar->CellRect(cell).center());
        QAccessibleInterface* found = iface->childAt(centre.x(), centre.y());
        EXPECT_EQ(found, table->cellAt(cell.row, cell.col));
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->rect().contains(centre));
    }
    const QPoint outside = calendar->mapToGlobal(QPoint(-5, -5));
    EXPECT_EQ(iface->childAt(outside.x(), outside.y()), nullptr);
}

TEST_F(CalendarAccessibleTest, WeekCellsNameTheirColumnHeader) {
    QAccessibleTableCellInterface* day = table->cellAt(3, 4)->tableCellInterface();
    ASSERT_EQ(day->columnHeaderCells().size(), 1);
    EXPECT_EQ(day->columnHeaderCells().front(), table->cellAt(0, 4));
    EXPECT_TRUE(table->cellAt(0, 4)->tableCellInterface()->columnHeaderCells().isEmpty());
}

TEST_F(CalendarAccessibleTest, CellInterfacesGoWithTheCalendar) {
    const QAccessible::Id cell_id = QAccessible::uniqueId(table->cellAt(2, 3));
    const QAccessible::Id calendar_id = QAccessible::uniqueId(iface);
    delete calendar;
    calendar = nullptr;
    EXPECT_EQ(QAccessible::accessibleInterface(cell_id), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(calendar_id), nullptr);
}

TEST(CalendarAccessibleFactory, LeavesOtherFramesToQt) {
    QWidget host;
    QFrame frame(&host);
    TBevel bevel(&host);
    for (QWidget* widget : {static_cast<QWidget*>(&frame), static_cast<QWidget*>(&bevel)}) {
        QAccessibleInterface* other = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->tableInterface(), nullptr);
        EXPECT_NE(other->role(), QAccessible::Table);
    }
}

// What the calendar tells assistive technology as its selection moves.

// The events recorded for the calendar of the given type and child.
int count_events(QObject* object, QAccessible::Event type, int child) {
    int n = 0;
    for (const RecordedEvent& e : accessibility_events())
        if (e.object == object && e.type == type && e.child == child) ++n;
    return n;
}

TEST_F(CalendarAccessibleTest, AKeyboardMoveAnnouncesTheNewCell) {
    QTest::keyClick(calendar, Qt::Key_Right);
    ASSERT_EQ(calendar->Day(), 23);
    const int child = cell_index(calendar->Selected());
    EXPECT_GE(count_events(calendar, QAccessible::Focus, child), 1);
    EXPECT_GE(count_events(calendar, QAccessible::Selection, child), 1);
}

TEST_F(CalendarAccessibleTest, ANewMonthAnnouncesNewCells) {
    calendar->SetMonth(11);
    int resets = 0;
    for (const RecordedEvent& e : accessibility_events())
        if (e.object == calendar && e.type == QAccessible::TableModelChanged) ++resets;
    EXPECT_GE(resets, 1);
    EXPECT_GE(count_events(calendar, QAccessible::DescriptionChanged, -1), 1);
}

TEST_F(CalendarAccessibleTest, AMoveWithoutFocusIsASelectionOnly) {
    calendar->clearFocus();
    accessibility_events().clear();
    calendar->SetDay(24);
    const int child = cell_index(calendar->Selected());
    EXPECT_GE(count_events(calendar, QAccessible::Selection, child), 1);
    EXPECT_EQ(count_events(calendar, QAccessible::Focus, child), 0);
}

// Every control of the main window says what it is.

class WindowAccessibleNames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!FrmSetup) Application->CreateForm(FrmSetup);
    }
};

struct NameCase {
    const char* control;
    const char* name;
};

// The names that say what each control is. Labels are named by their
// caption and the bevel is a decoration, so they have none of their own.
constexpr NameCase kNames[] = {
    {"day", "Calendar"},
    {"year", "Year"},
    {"month", "Month"},
    {"cycle_length", "Cycle length in days"},
    {"CmbRef", "Reference date is"},
    {"Due_date", "Due date"},
    {"Memo1", "Notes"},
    {"GroupBox1", "Cycle length"},
    {"GroupBox2", "Specify"},
    {"GroupBox3", "Due date"},
};

TEST_F(WindowAccessibleNames, EveryControlSaysWhatItIs) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.control);
        TControl* control = FrmSetup->FindComponent(c.control);
        ASSERT_NE(control, nullptr);
        QWidget* widget = control->widget();
        EXPECT_EQ(widget->accessibleName(), c.name);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(iface, nullptr);
        // On Unix Qt names a drop-down list by its current entry and
        // leaves the label to relations, so only the property is checked
        // for the two lists.
        if (!widget->inherits("QComboBox")) {
            EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        }
    }
}

TEST_F(WindowAccessibleNames, TheWindowsCalendarIsATableOfDays) {
    // The window's own calendar gets the calendar's interface, not Qt's
    // for a plain frame.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(FrmSetup->day);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    ASSERT_NE(iface->tableInterface(), nullptr);
    EXPECT_EQ(iface->childCount(), kGridCells);
}

TEST_F(WindowAccessibleNames, EveryKeyboardStopHasAName) {
    // Whatever the Tab key reaches, a screen reader must be able to name.
    for (TControl* control : FrmSetup->Components()) {
        QWidget* widget = control->widget();
        if (!(widget->focusPolicy() & Qt::TabFocus)) continue;
        SCOPED_TRACE(control->Name());
        EXPECT_FALSE(widget->accessibleName().isEmpty());
    }
}

}  // namespace
}  // namespace gestavo
