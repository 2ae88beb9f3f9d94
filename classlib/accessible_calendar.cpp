// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/accessible_calendar.h"

#include <QPointer>
#include <QWindow>

#include "classlib/accessible_base.h"
#include "classlib/deliver.h"

namespace gestavo {

namespace {

// Indexed by day_of_week (1 is Sunday) and by month (1 is January).
constexpr std::array<const char*, 8> kDayNames = {
    "", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 13> kMonthNames = {
    "", "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};

// Full names, or an empty text for a number out of range.
QString weekday_name(int weekday) {
    // The range is tested before the array is read, so 0 or 8 gives an empty text and never an
    // index past the end.
    return QString::fromLatin1(weekday >= 1 && weekday <= 7 ? kDayNames[static_cast<std::size_t>(weekday)] : "");
}
QString month_name(int month) {
    return QString::fromLatin1(month >= 1 && month <= 12 ? kMonthNames[static_cast<std::size_t>(month)] : "");
}

TCalendar* as_calendar(QObject* object) {
    // During the widget's destruction its dynamic type is no longer
    // TCalendar, and the cast gives null: nothing reads a dying calendar.
    return dynamic_cast<TCalendar*>(object);
}

// One cell of the grid: a column header in row 0, a day or a blank cell
// in the week rows. It belongs to the calendar's interface.
class CalendarCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // A cell keeps its grid position and no day number. The same object therefore serves every
    // month, and each answer is read from the calendar at the time of the call.
    CalendarCellAccessible(TCalendar* calendar, GridCell cell) : calendar_(calendar), cell_(cell) {}

    // Null in two cases: the pointer has been cleared because the object is gone, or the object is
    // still being destroyed and the cast fails. Callers must test the result each time and not
    // keep it.
    TCalendar* calendar() const { return as_calendar(calendar_.data()); }
    bool header() const { return cell_.row == kHeaderRow; }

    bool isValid() const override { return calendar() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const TCalendar* c = calendar();
        return c ? c->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override { return table(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        return answer(QString(), [&] {
            const TCalendar* c = calendar();
            if (!c) return QString();
            switch (t) {
            case QAccessible::Name:
                return c->CellText(cell_);
            case QAccessible::Description:
                // A header names its weekday in full; a day cell gives its
                // whole date once it is the held one, which is when a
                // screen reader lands on it.
                if (header()) return weekday_name(c->WeekdayOfColumn(cell_.col));
                // DayAt is 0 for a blank cell, so a blank one gets no description. The words come
                // from the calendar's held date, not from this cell, which is why the cell must be
                // the selected one.
                if (c->DayAt(cell_) && c->Selected() == cell_) return calendar_date_words(*c);
                return QString();
            default:
                return QString();
            }
        });
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        return answer(QRect(), [&] {
            const TCalendar* c = calendar();
            if (!c) return QRect();
            // CellRect is in the calendar's own coordinates while Qt expects screen coordinates.
            // Only the corner needs mapping; the size stays the same.
            const QRect local = c->CellRect(cell_);
            return QRect(c->mapToGlobal(local.topLeft()), local.size());
        });
    }

    QAccessible::Role role() const override {
        return header() ? QAccessible::ColumnHeader : QAccessible::ListItem;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        const TCalendar* c = calendar();
        if (!c) {
            state.invalid = true;
            return state;
        }
        if (!c->isVisible()) state.invisible = true;
        // Headers stop here, so they are never selectable or focusable.
        if (header()) return state;
        // The state is filled in place: if a call in here fails, the flags set up to then are
        // still returned.
        deliver([&] {
            if (c->DayAt(cell_) == 0) return;  // a blank cell cannot be chosen
            state.selectable = true;
            state.focusable = true;
            if (c->Selected() == cell_) {
                state.selected = true;
                // The held day stays selected when the keyboard is elsewhere, but counts as
                // focused only while the calendar widget has the focus.
                state.focused = c->hasFocus();
            }
        });
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters because the result is a void pointer: with two base classes, the table
        // cell part lies at another address than the object's start, and the caller casts straight
        // back to that part.
        if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override {
        return answer(false, [&] {
            const TCalendar* c = calendar();
            return c && !header() && c->Selected() == cell_;
        });
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QAccessibleInterface* owner = table();
        QAccessibleTableInterface* grid = owner ? owner->tableInterface() : nullptr;
        // The header is fetched through the table's cellAt, so the client gets the same registered
        // interface it meets as a child of the table. A header has no header of its own.
        if (header() || !grid) return {};
        return {grid->cellAt(kHeaderRow, cell_.col)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return cell_.col; }
    int rowIndex() const override { return cell_.row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        TCalendar* c = calendar();
        return c ? QAccessible::queryAccessibleInterface(c) : nullptr;
    }

private:
    // Held as a plain QObject so that every access has to go through the cast in as_calendar.
    QPointer<QObject> calendar_;
    GridCell cell_;
};

}  // namespace

QString calendar_date_words(const TCalendar& calendar) {
    // Each arg() fills the lowest marker left, so the order of the calls is the order of the
    // words. For 22 December 2026, weekday 3 gives "Tuesday" and month 12 gives "December".
    return QStringLiteral("%1 %2 %3 %4")
        .arg(weekday_name(day_of_week(calendar.CalendarDate())))
        .arg(calendar.Day())
        .arg(month_name(calendar.Month()))
        .arg(calendar.Year());
}

CalendarAccessible::CalendarAccessible(TCalendar* calendar) : QAccessibleWidget(calendar, QAccessible::Table) {}

CalendarAccessible::~CalendarAccessible() {
    // The cells have no QObject whose end would remove them from Qt's registry, so they are
    // deleted here by id. An id of 0 marks a position that was never asked for.
    for (const QAccessible::Id id : cell_ids_)
        if (id) QAccessible::deleteAccessibleInterface(id);
}

TCalendar* CalendarAccessible::calendar() const { return as_calendar(object()); }

bool CalendarAccessible::isValid() const { return QAccessibleWidget::isValid() && calendar() != nullptr; }

QString CalendarAccessible::text(QAccessible::Text t) const {
    return answer(QString(), [&] {
        const TCalendar* c = calendar();
        if (!c) return QString();
        switch (t) {
        case QAccessible::Name:
            return component_name(c);
        case QAccessible::Value:
            return calendar_date_words(*c);
        case QAccessible::Description:
            // A description set on the widget takes the place of the date; the date can still be
            // read as the value.
            if (!c->accessibleDescription().isEmpty()) return c->accessibleDescription();
            return calendar_date_words(*c);
        default:
            return QAccessibleWidget::text(t);
        }
    });
}

int CalendarAccessible::childCount() const { return calendar() ? kGridCells : 0; }

QAccessibleInterface* CalendarAccessible::child(int index) const {
    if (index < 0 || index >= kGridCells) return nullptr;
    // No test for a living calendar is needed here, as cellAt makes it.
    const GridCell cell = cell_of_index(index);
    return cellAt(cell.row, cell.col);
}

int CalendarAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    // uniqueId registers an interface that has no id yet, so the result is never 0 and cannot
    // match the empty slot of a cell not made so far. Comparing ids also lets the search run
    // without making any cells.
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    for (int i = 0; i < kGridCells; ++i)
        if (cell_ids_[static_cast<std::size_t>(i)] == id) return i;
    return -1;
}

QAccessibleInterface* CalendarAccessible::childAt(int x, int y) const {
    return answer(static_cast<QAccessibleInterface*>(nullptr), [&]() -> QAccessibleInterface* {
        const TCalendar* c = calendar();
        if (!c) return nullptr;
        // The point comes in screen coordinates and is mapped into the calendar before the lookup.
        // A point on no cell gives null.
        const auto cell = c->CellAt(c->mapFromGlobal(QPoint(x, y)));
        return cell ? cellAt(cell->row, cell->col) : nullptr;
    });
}

QAccessibleInterface* CalendarAccessible::focusChild() const {
    return answer(static_cast<QAccessibleInterface*>(nullptr), [&]() -> QAccessibleInterface* {
        const TCalendar* c = calendar();
        // The cells are not widgets and cannot hold the focus themselves: the widget has it, and
        // the selected cell stands for it.
        if (!c || !c->hasFocus()) return nullptr;
        return cellAt(c->Selected().row, c->Selected().col);
    });
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> CalendarAccessible::relations(
    QAccessible::Relation match) const {
    // This must agree with component_name, which prefers the accessible name: once that is set,
    // the bound label is no longer reported as naming the calendar.
    return without_bound_labels(QAccessibleWidget::relations(match), widget());
}

void* CalendarAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* CalendarAccessible::cellAt(int row, int column) const {
    TCalendar* c = calendar();
    const GridCell cell{row, column};
    // This check guards the array index below, so callers may pass any row and column.
    if (!c || !in_grid(cell)) return nullptr;
    // A reference into the mutable array, so that the assignment below fills the slot although the
    // method is const.
    QAccessible::Id& id = cell_ids_[static_cast<std::size_t>(cell_index(cell))];
    if (!id) {
        // The registry owns the new cell from here on. If making it fails, the id stays 0, null is
        // returned, and the next call tries again.
        deliver([&] { id = QAccessible::registerAccessibleInterface(new CalendarCellAccessible(c, cell)); });
        if (!id) return nullptr;
    }
    return QAccessible::accessibleInterface(id);
}

int CalendarAccessible::selectedCellCount() const { return calendar() ? 1 : 0; }

QList<QAccessibleInterface*> CalendarAccessible::selectedCells() const {
    const TCalendar* c = calendar();
    if (!c) return {};
    QAccessibleInterface* cell = cellAt(c->Selected().row, c->Selected().col);
    // A cell that could not be made gives an empty list, not a list holding a null pointer.
    return cell ? QList<QAccessibleInterface*>{cell} : QList<QAccessibleInterface*>{};
}

QString CalendarAccessible::columnDescription(int column) const {
    const TCalendar* c = calendar();
    if (!c || column < 0 || column > kLastColumn) return QString();
    // The weekday is asked of the calendar for each column, so the names follow its own order of
    // the days.
    return weekday_name(c->WeekdayOfColumn(column));
}

QString CalendarAccessible::rowDescription(int row) const {
    if (row == kHeaderRow) return QStringLiteral("Weekdays");
    // The number is the row in the grid, not the week of the year: row 3 is "Week 3" in every
    // month.
    if (row >= kFirstWeekRow && row <= kLastWeekRow) return QStringLiteral("Week %1").arg(row);
    return QString();
}

}  // namespace gestavo
