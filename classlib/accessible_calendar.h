// SPDX-License-Identifier: GPL-3.0-or-later
// The month calendar paints itself, so it gets its own: a table of
// 7 columns by 7 rows whose row 0 holds the column headers ("Sun" ...)
// and whose week rows hold the day numbers, blank cells empty. The one
// selected cell is the table's selection, and the calendar's value and
// description give the whole held date as words ("Tuesday 22 December
// 2026"), so that a screen reader can say the day the keyboard moves to.
// The week cells are items to pick (list items), not table cells: Orca
// reads a table cell's whole row each time the focus enters another row,
// which in a calendar is a string of day numbers before every date.
//
// It is named by the label bound to it when it has no accessible name of
// its own.
#pragma once

#include <array>

#include <QAccessibleWidget>
#include <QString>

#include "classlib/calendar.h"

namespace gestavo {

// The held date of a calendar as words: weekday, day, month and year,
// for example "Tuesday 22 December 2026".
QString calendar_date_words(const TCalendar& calendar);

class CalendarAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CalendarAccessible(TCalendar* calendar);
    ~CalendarAccessible() override;

    // The calendar, or null once it is being destroyed.
    TCalendar* calendar() const;

    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match = QAccessible::AllRelations) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    // Whole rows or columns are never selected: the selection is one day.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return kGridColumns; }
    int rowCount() const override { return kGridRows; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Cells read the calendar each time they are asked, so a new month
    // needs no bookkeeping here.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    // One interface per grid position, by cell_index, made when first
    // asked for and kept (by its id in Qt's registry) until the calendar's
    // interface goes.
    mutable std::array<QAccessible::Id, kGridCells> cell_ids_{};
};

}  // namespace gestavo
