// SPDX-License-Identifier: GPL-3.0-or-later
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

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include "classlib/announce.h"
#include "classlib/application.h"
#include "classlib/calendar.h"
#include "classlib/combobox.h"
#include "classlib/errors.h"
#include "classlib/spinedit.h"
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
        // A day is an item to pick, not a table cell: Orca reads a whole
        // row of a table whenever the focus enters another row.
        EXPECT_EQ(table->cellAt(c.row, c.col)->role(), QAccessible::ListItem);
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

// The names that say what each control is, as assistive technology reads
// them. The calendar (no name here) is named by its title label, which
// the definition binds to it; labels are named by their caption and the
// bevel is a decoration, so they have none of their own.
constexpr NameCase kNames[] = {
    {"day", nullptr},
    {"year", "Year"},
    {"month", "Month"},
    {"cycle_length", "Cycle length in days"},
    {"CmbRef", "Specify"},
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
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control->widget());
        ASSERT_NE(iface, nullptr);
        const QString title = FrmSetup->LblTitle->text().trimmed();
        EXPECT_EQ(iface->text(QAccessible::Name), c.name ? QString::fromLatin1(c.name) : title);
        EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());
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
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).isEmpty());
    }
}

TEST_F(WindowAccessibleNames, TheWindowIsAFrameNamedByItsCaption) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(FrmSetup);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Window);
    EXPECT_EQ(iface->text(QAccessible::Name), "Gestavo");
}

bool relates(QAccessibleInterface* from, QAccessible::Relation relation, QAccessibleInterface* to) {
    for (const auto& [other, kind] : from->relations(relation))
        if (other == to) return true;
    return false;
}

QAccessibleInterface* interface_of(const char* component) {
    return QAccessible::queryAccessibleInterface(FrmSetup->FindComponent(component)->widget());
}

TEST_F(WindowAccessibleNames, ALabelThatNamesItsControlAndTheControlKnowEachOther) {
    // The calendar has no name of its own: its title names it.
    QAccessibleInterface* title = interface_of("LblTitle");
    QAccessibleInterface* calendar = interface_of("day");
    EXPECT_EQ(title->role(), QAccessible::StaticText);
    EXPECT_EQ(title->text(QAccessible::Name), FrmSetup->LblTitle->text());
    EXPECT_TRUE(relates(title, QAccessible::Labelled, calendar));
    EXPECT_TRUE(relates(calendar, QAccessible::Label, title));
}

TEST_F(WindowAccessibleNames, EachInterfaceAnswersOnlyTheRelationsItIsAskedFor) {
    // A screen reader asks for one kind at a time: a label's Labelled
    // relation given as an answer to "what labels you" would read the
    // label as its own control's label.
    for (const char* component : {"LblTitle", "day", "Label2", "cycle_length", "GroupBox1", "CmbRef"}) {
        QAccessibleInterface* iface = interface_of(component);
        for (const QAccessible::RelationFlag asked : {QAccessible::Label, QAccessible::Labelled})
            for (const auto& [other, kind] : iface->relations(asked))
                EXPECT_EQ(kind, asked) << component << ": asked for relations of kind " << asked;
    }
}

TEST_F(WindowAccessibleNames, AControlWithANameOfItsOwnIsNotLabelledByItsLabelAgain) {
    // "Cycle length in days" already says what the label "Days" says: with
    // the label too, a screen reader reads "Days Cycle length in days".
    // The group box around the two still labels each.
    QAccessibleInterface* days = interface_of("Label2");
    QAccessibleInterface* field = interface_of("cycle_length");
    QAccessibleInterface* group = interface_of("GroupBox1");
    EXPECT_EQ(days->text(QAccessible::Name), "Days");
    EXPECT_EQ(field->text(QAccessible::Name), "Cycle length in days");
    EXPECT_TRUE(days->relations(QAccessible::Labelled).isEmpty());
    EXPECT_FALSE(relates(field, QAccessible::Label, days));
    for (QAccessibleInterface* member : {days, field}) {
        const auto labels = member->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first, group);
    }
}

TEST_F(WindowAccessibleNames, TheCalendarsNameFollowsTheReferenceKind) {
    QAccessibleInterface* calendar = QAccessible::queryAccessibleInterface(FrmSetup->day);
    accessibility_events().clear();
    FrmSetup->CmbRef->SetItemIndex(1);
    FrmSetup->CmbRefChange(FrmSetup->CmbRef);
    EXPECT_EQ(calendar->text(QAccessible::Name), "Conception Date");
    EXPECT_GE(count_events(FrmSetup->day, QAccessible::NameChanged, -1), 1);
    FrmSetup->CmbRef->SetItemIndex(0);
    FrmSetup->CmbRefChange(FrmSetup->CmbRef);
    EXPECT_EQ(calendar->text(QAccessible::Name), "First Day Last Menstrual Period");
}

TEST_F(WindowAccessibleNames, DropDownListsAreNamedComboBoxesWithTheirEntryAsValue) {
    QAccessibleInterface* month = QAccessible::queryAccessibleInterface(FrmSetup->month);
    EXPECT_EQ(month->role(), QAccessible::ComboBox);
    FrmSetup->month->SetItemIndex(4);
    EXPECT_EQ(month->text(QAccessible::Name), "Month");
    EXPECT_EQ(month->text(QAccessible::Value), "May");
    EXPECT_TRUE(month->state().editable);
    // The open list's view and the edit field, as Qt has them; the view
    // selects the shown entry also while the list is closed.
    ASSERT_EQ(month->childCount(), 2);
    QAccessibleInterface* list = month->child(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(month->indexOfChild(list), 0);
    EXPECT_EQ(month->indexOfChild(month->child(1)), 1);
    EXPECT_EQ(FrmSetup->month->view()->selectionModel()->selectedIndexes().value(0).row(), 4);
    EXPECT_EQ(month->textInterface(), nullptr);  // the edit field has the text
    QAccessibleInterface* kind = QAccessible::queryAccessibleInterface(FrmSetup->CmbRef);
    EXPECT_EQ(kind->childCount(), 1);  // no edit field
    EXPECT_FALSE(kind->state().editable);
}

TEST_F(WindowAccessibleNames, AListWithoutEditFieldHasItsEntryAsText) {
    TComboBox* list = FrmSetup->CmbRef;
    QAccessibleInterface* kind = QAccessible::queryAccessibleInterface(list);
    QAccessibleTextInterface* text = kind->textInterface();
    ASSERT_NE(text, nullptr);
    list->SetItemIndex(0);
    EXPECT_EQ(text->text(0, -1), "LMP");
    EXPECT_EQ(text->characterCount(), 3);
    accessibility_events().clear();
    list->SetItemIndex(1);
    EXPECT_EQ(text->text(0, -1), "Conception");
    EXPECT_EQ(count_events(list, QAccessible::TextUpdated, -1), 1);
    list->SetItemIndex(1);  // the same entry: no change
    EXPECT_EQ(count_events(list, QAccessible::TextUpdated, -1), 1);
    // Without the focus nothing is selected; with it the entry is.
    EXPECT_EQ(text->selectionCount(), 0);
    FrmSetup->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FrmSetup));
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 10));
    list->SetItemIndex(0);
}

// A spin field: a spin button with its number as a value.

class SpinFieldAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override {
        field = new TSpinEdit(&host);
        field->setGeometry(10, 10, 60, 26);
        host.show();
    }
    QAccessibleInterface* iface() const { return QAccessible::queryAccessibleInterface(field); }
    void Limits(std::int64_t min, std::int64_t max) {
        field->SetProperty("MinValue", test::number(min));
        field->SetProperty("MaxValue", test::number(max));
    }
    // The value-change events of the field and the values they carried.
    std::vector<int> ValueEvents() const {
        std::vector<int> n;
        for (const RecordedEvent& e : accessibility_events())
            if (e.object == field && e.type == QAccessible::ValueChanged) n.push_back(e.child);
        return n;
    }

    test::Host host;
    TSpinEdit* field = nullptr;
};

TEST_F(SpinFieldAccessibleTest, IsASpinButtonWithItsNumberAndRange) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        std::int64_t min, max, value;
        std::int32_t low, high;
    } cases[] = {
        {0, 0, 1996, kMin, kMax},  // equal limits: unbounded
        {7, 7, -3, kMin, kMax},
        {1, 100, 28, 1, 100},
        {100, 1, 28, 1, 100},  // the limits either way round
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        Limits(c.min, c.max);
        field->SetValue(static_cast<std::int32_t>(c.value));
        QAccessibleInterface* spin = iface();
        EXPECT_EQ(spin->role(), QAccessible::SpinBox);
        QAccessibleValueInterface* value = spin->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue().toInt(), c.value);
        EXPECT_EQ(value->minimumValue().toInt(), c.low);
        EXPECT_EQ(value->maximumValue().toInt(), c.high);
        EXPECT_EQ(value->minimumStepSize().toInt(), 1);
        ASSERT_NE(spin->textInterface(), nullptr);
        EXPECT_EQ(spin->textInterface()->text(0, -1), QString::number(c.value));
        EXPECT_EQ(spin->text(QAccessible::Value), QString::number(c.value));
    }
}

TEST_F(SpinFieldAccessibleTest, EveryStepThatChangesTheNumberReportsOneValueChange) {
    Limits(1, 3);
    field->SetValue(2);
    accessibility_events().clear();
    field->StepUp();    // 3
    field->StepUp();    // stays 3: nothing
    field->StepDown();  // 2
    EXPECT_EQ(ValueEvents().size(), 2u);
    EXPECT_EQ(field->Value(), 2);
}

TEST_F(SpinFieldAccessibleTest, AStepKeepsAWholeSelectionWhole) {
    field->SetValue(41);
    field->selectAll();
    field->StepUp();
    EXPECT_EQ(field->selectedText(), "42");
    field->setCursorPosition(1);
    field->StepUp();
    EXPECT_FALSE(field->hasSelectedText());
}

TEST_F(SpinFieldAccessibleTest, AssistiveTechnologyCanSetTheValue) {
    int changes = 0;
    field->OnChange = [&](TObject*) { ++changes; };
    iface()->valueInterface()->setCurrentValue(1234);
    EXPECT_EQ(field->Value(), 1234);
    EXPECT_EQ(changes, 1);
}

// An edit's text for assistive technology, and its announcements.

class EditAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override {
        edit = new TEdit(&host);
        edit->setGeometry(10, 10, 150, 20);
        edit->setAccessibleName(QStringLiteral("Due date"));
        edit->SetProperty("ReadOnly", test::ident("true"));
        edit->SetText("Sun 25, May 1997");
    }
    QAccessibleInterface* iface() const { return QAccessible::queryAccessibleInterface(edit); }
    // What the edit's notification said each time it was shown.
    std::vector<QString> Announcements() const {
        std::vector<QString> said;
        for (const RecordedEvent& e : accessibility_events())
            if (e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification) said.push_back(e.name);
        return said;
    }

    test::Host host;
    TEdit* edit = nullptr;
};

TEST_F(EditAccessibleTest, EveryOffsetsAttributeRunIsTheWholeText) {
    QAccessibleTextInterface* text = iface()->textInterface();
    ASSERT_NE(text, nullptr);
    const int length = text->characterCount();
    ASSERT_EQ(length, 16);
    for (int offset : {0, 1, length - 1, length}) {
        SCOPED_TRACE(offset);
        int start = -1, end = -1;
        EXPECT_EQ(text->attributes(offset, &start, &end), QString());
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, length);
    }
    EXPECT_EQ(text->text(0, length), "Sun 25, May 1997");
    EXPECT_EQ(text->text(12, -1), "1997");
    EXPECT_EQ(text->text(12, 99), "1997");
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end), "Sun 25, May 1997");
    EXPECT_EQ(text->textAtOffset(3, QAccessible::WordBoundary, &start, &end), " ");
    EXPECT_TRUE(iface()->state().readOnly);
    EXPECT_FALSE(iface()->state().editable);
}

TEST_F(EditAccessibleTest, TheSelectionIsReadAndSetThroughTheInterface) {
    QAccessibleTextInterface* text = iface()->textInterface();
    EXPECT_EQ(text->selectionCount(), 0);
    text->setSelection(0, 4, 6);
    EXPECT_EQ(edit->selectedText(), "25");
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 6));
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
}

// How long an announcing edit waits for its text to stay, and the most a
// loaded machine may add to it before the announcement counts as lost.
constexpr int kQuietMs = 400;
constexpr int kLateMs = 5000;

// The edit's wait is a precise timer, which never fires early: a text is
// said no sooner than 400 ms after it changed, read on a clock started
// just before the change (which reads no less than the text has stood),
// less a millisecond for the clock's rounding. Lateness has no such
// bound on a loaded machine; a test that needs its changes to come
// quickly one after the other tries again when they did not.
using Clock = std::chrono::steady_clock;
constexpr double kNoSoonerMs = kQuietMs - 1;
constexpr int kBurstTries = 5;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The notifications shown, each with when it was.
std::vector<RecordedEvent> announcement_events() {
    std::vector<RecordedEvent> said;
    for (const RecordedEvent& e : accessibility_events())
        if (e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification) said.push_back(e);
    return said;
}

// Makes the changes `gap_ms` apart, as keys typed or held down make them,
// and expects nothing said while they go on. The edit's wait starts anew
// with each change of its text (`text`); a change that leaves the text as
// it was (a cycle-length step may) does not start it. Gives the moment
// just before the last change of the text, or nothing when the machine
// held the test back for the edit's whole wait after one: the edit then
// rightly spoke, so that was not one burst, and the caller tries again.
std::optional<Clock::time_point> burst(const std::vector<std::function<void()>>& changes, int gap_ms,
                                       const std::function<QString()>& text) {
    std::optional<Clock::time_point> last_change;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const QString was = text();
        const Clock::time_point before_change = Clock::now();
        changes[i]();
        if (text() != was) last_change = before_change;
        QTest::qWait(gap_ms);
        if (last_change && ms(Clock::now() - *last_change) >= kNoSoonerMs) return std::nullopt;
        const std::vector<RecordedEvent> said = announcement_events();
        EXPECT_TRUE(said.empty()) << "\"" << (said.empty() ? "" : said[0].name.toStdString()) << "\" said "
                                  << ms(said.empty() ? Clock::duration() : said[0].when - before_change)
                                  << " ms after change " << i << ", while the changes went on";
    }
    EXPECT_TRUE(last_change) << "the changes left the text as it was";
    return last_change;
}

TEST_F(EditAccessibleTest, ABurstOfChangesIsAnnouncedOnceItHasStayedWithTheTextItEndsOn) {
    host.show();
    // A change every 0.1 s: nothing is said while they go on.
    std::vector<std::function<void()>> changes;
    for (const char* text : {"Mon 26, May 1997", "Tue 27, May 1997", "Wed 28, May 1997", "Thu 29, May 1997"})
        changes.push_back([this, text] { edit->SetText(text); });
    std::optional<Clock::time_point> last_change;
    for (int attempt = 0; attempt < kBurstTries && !last_change; ++attempt) {
        // From the text the test started with, with nothing waiting to be
        // said: that text counts as said, and the burst ends on another.
        edit->SetText("Sun 25, May 1997");
        edit->SetAnnounceChanges(true);
        accessibility_events().clear();
        last_change = burst(changes, 100, [this] { return edit->text(); });
    }
    ASSERT_TRUE(last_change) << "in " << kBurstTries << " tries the machine never let four changes come 0.1 s apart";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Announcements().empty(); }, kLateMs));
    ASSERT_FALSE(announcement_events().empty());
    EXPECT_GE(ms(announcement_events()[0].when - *last_change), kNoSoonerMs) << "said once the last text has stood";
    QTest::qWait(kQuietMs);
    EXPECT_EQ(Announcements(), std::vector<QString>{"Due date Thu 29, May 1997"});
    // The announcement goes to a hidden child of the edit.
    ASSERT_EQ(iface()->childCount(), 1);
    QAccessibleInterface* note = iface()->child(0);
    EXPECT_EQ(note->role(), QAccessible::Notification);
    EXPECT_EQ(note->parent(), iface());
    EXPECT_EQ(iface()->indexOfChild(note), 0);
    // A text that comes back to what was last said says nothing.
    accessibility_events().clear();
    edit->SetText("Wed 28, May 1997");
    edit->SetText("Thu 29, May 1997");
    QTest::qWait(kQuietMs * 2);
    EXPECT_TRUE(Announcements().empty());
    // Changes further apart than the wait are said each.
    edit->SetText("Fri 30, May 1997");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Announcements().size() == 1; }, kLateMs));
    edit->SetText("Sat 31, May 1997");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Announcements().size() == 2; }, kLateMs));
    EXPECT_EQ(Announcements(), (std::vector<QString>{"Due date Fri 30, May 1997", "Due date Sat 31, May 1997"}));
}

// The new due date is said 0.4 s after the last change: a wait a user
// hears, so the test holds its own figure. Never sooner, each time; and
// the quickest of a few tries, read on a clock started just after the
// change, within 25 ms more (a turn of the message loop, and the rounding
// of its wait to whole milliseconds).
TEST_F(EditAccessibleTest, AnAnnouncementComesWhenTheTextHasStoodFor400Ms) {
    edit->SetAnnounceChanges(true);
    host.show();
    QCoreApplication::processEvents();
    constexpr double kAtMostMs = kQuietMs + 25;
    double quickest = std::numeric_limits<double>::infinity();
    const char* texts[] = {"Fri 30, May 1997", "Sat 31, May 1997"};
    for (int attempt = 0; attempt < 8 && quickest > kAtMostMs; ++attempt) {
        accessibility_events().clear();
        const Clock::time_point before = Clock::now();
        edit->SetText(texts[attempt % 2]);
        const Clock::time_point after = Clock::now();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Announcements().empty(); }, kLateMs));
        const Clock::time_point said = announcement_events()[0].when;
        EXPECT_GE(ms(said - before), kNoSoonerMs) << "said no sooner than 0.4 s after the change";
        quickest = std::min(quickest, ms(said - after));
    }
    EXPECT_LE(quickest, kAtMostMs) << "said 0.4 s after the change";
}

TEST_F(EditAccessibleTest, TheNotificationIsShownForItsAnnouncementAndHiddenOnTheNextTurn) {
    host.show();
    QCoreApplication::processEvents();
    accessibility_events().clear();
    announce(edit, QStringLiteral("Due date Mon 26, May 1997"));
    QAccessibleInterface* note = iface()->child(0);
    ASSERT_NE(note, nullptr);
    // Its showings and hidings; its name changes are another test's
    // (accessibility_name_test.cpp).
    const auto shown_and_hidden = [] {
        std::vector<QAccessible::Event> seen;
        for (const RecordedEvent& e : accessibility_events())
            if (e.role == QAccessible::Notification &&
                (e.type == QAccessible::ObjectShow || e.type == QAccessible::ObjectHide))
                seen.push_back(e.type);
        return seen;
    };
    // Shown while the showing goes out, with its text as its name ...
    EXPECT_EQ(shown_and_hidden(), std::vector<QAccessible::Event>{QAccessible::ObjectShow});
    EXPECT_FALSE(note->state().invisible);
    EXPECT_FALSE(note->rect().isEmpty());
    // ... and hidden once it has, keeping its name for a screen reader
    // that reads it later; so a review of the window no longer finds it.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown_and_hidden(), (std::vector<QAccessible::Event>{QAccessible::ObjectShow, QAccessible::ObjectHide}));
    EXPECT_TRUE(note->state().invisible);
    EXPECT_TRUE(note->rect().isEmpty());
    EXPECT_EQ(note->text(QAccessible::Name), "Due date Mon 26, May 1997");
    // Two announcements in one turn: the first is hidden as the second
    // is shown, and the second on the next turn.
    accessibility_events().clear();
    announce(edit, QStringLiteral("Due date Tue 27, May 1997"));
    announce(edit, QStringLiteral("Due date Wed 28, May 1997"));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown_and_hidden(), (std::vector<QAccessible::Event>{QAccessible::ObjectShow, QAccessible::ObjectHide,
                                                                   QAccessible::ObjectShow, QAccessible::ObjectHide}));
    EXPECT_EQ(note->text(QAccessible::Name), "Due date Wed 28, May 1997");
}

TEST_F(EditAccessibleTest, NothingIsAnnouncedBeforeTheWindowShowsOrWithoutTheSetting) {
    edit->SetAnnounceChanges(true);
    accessibility_events().clear();
    edit->SetText("Mon 26, May 1997");  // the host is not shown yet
    host.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Announcements().empty());
    edit->SetAnnounceChanges(false);
    edit->SetText("Tue 27, May 1997");
    QCoreApplication::processEvents();
    EXPECT_TRUE(Announcements().empty());
}

// The due dates the window's notification said each time it was shown,
// once the message loop has run until the count is reached and as long
// again as the edit waits, so that one too many would be seen.
std::vector<QString> WindowAnnouncements(std::size_t count) {
    const auto said = [] {
        std::vector<QString> texts;
        for (const RecordedEvent& e : accessibility_events())
            if (e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification) texts.push_back(e.name);
        return texts;
    };
    [[maybe_unused]] const bool reached = QTest::qWaitFor([&] { return said().size() >= count; }, kLateMs);
    QTest::qWait(kQuietMs * 3 / 2);
    return said();
}

TEST_F(WindowAccessibleNames, AYearStepAnnouncesTheNewDueDateOnce) {
    // A year step recomputes twice, once through the calendar's change.
    FrmSetup->Show();
    QCoreApplication::processEvents();
    accessibility_events().clear();
    FrmSetup->year->StepUp();
    const QString text = QString::fromStdString(FrmSetup->Due_date->Text());
    EXPECT_EQ(WindowAnnouncements(1), std::vector<QString>{"Due date " + text});
    accessibility_events().clear();
    FrmSetup->year->StepDown();
    WindowAnnouncements(1);
}

TEST_F(WindowAccessibleNames, StepsInQuickSuccessionAnnounceTheLastDueDateOnce) {
    // A key held down steps every 0.1 s; each year step is a new due date,
    // every second cycle-length step too.
    FrmSetup->Show();
    QCoreApplication::processEvents();
    for (TSpinEdit* field : {FrmSetup->year, FrmSetup->cycle_length}) {
        SCOPED_TRACE(field->objectName().toStdString());
        const std::int32_t start = field->Value();
        const std::vector<std::function<void()>> steps(4, [field] { field->StepUp(); });
        std::optional<Clock::time_point> last_step;
        for (int attempt = 0; attempt < kBurstTries && !last_step; ++attempt) {
            // From the number the test started with, with nothing waiting
            // to be said: the due date as it stands counts as said.
            while (field->Value() > start) field->StepDown();
            FrmSetup->Due_date->SetAnnounceChanges(true);
            accessibility_events().clear();
            last_step = burst(steps, 50, [] { return FrmSetup->Due_date->text(); });
        }
        ASSERT_TRUE(last_step) << "in " << kBurstTries << " tries the machine never let four steps come 50 ms apart";
        const QString text = QString::fromStdString(FrmSetup->Due_date->Text());
        EXPECT_EQ(WindowAnnouncements(1), std::vector<QString>{"Due date " + text});
        accessibility_events().clear();
        while (field->Value() > start) field->StepDown();
        WindowAnnouncements(1);
    }
}

// A label's FocusControl must name a control of its window.

class LabelForm : public TForm {
public:
    const char* ClassName() const override { return "LabelForm"; }
};

TEST(LabelFocusControl, NamesAControlOfTheWindowOrTheReadFails) {
    const char* good =
        "form F: LabelForm {\n"
        "  title: TLabel {\n Caption = \" When \"\n FocusControl = when\n }\n"
        "  when: TCalendar {\n Left = 8\n Top = 20\n Width = 200\n Height = 100\n }\n"
        "}\n";
    LabelForm form;
    form.LoadFromText(good);
    QAccessibleInterface* when = QAccessible::queryAccessibleInterface(form.FindComponent("when")->widget());
    EXPECT_EQ(when->text(QAccessible::Name), "When");
    LabelForm wrong;
    EXPECT_THROW(wrong.LoadFromText("form F: LabelForm {\n  title: TLabel {\n FocusControl = nowhere\n }\n}\n"),
                 EReadError);
}

}  // namespace
}  // namespace gestavo
