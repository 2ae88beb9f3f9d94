// SPDX-License-Identifier: GPL-3.0-or-later
// The accessible interfaces of the components: what assistive technology
// (a screen reader over AT-SPI) learns from them through Qt. The memo
// and the group boxes keep Qt's own interfaces for their base
// classes; the others get one here:
//
// - a form is a window (a frame) named by its caption;
// - an edit is a line of text whose attribute run spans the whole text
//   (Qt 6.4's own answers every offset with an empty run, and a screen
//   reader that joins the runs loses the last character), with a hidden
//   notification child through which its changes can be announced;
// - a spin field is such a line that is also a spin button with a value,
//   a minimum and a maximum;
// - a drop-down list is a combo box named by its accessible name, with
//   its current entry as its value (Qt on Unix names it by the entry);
// - the calendar is named by the label bound to it when it has no
//   accessible name of its own;
// - a label is read-only text named by its caption; it labels the
//   control bound to it only when that control has no accessible name of
//   its own (with one, a screen reader would say both), and the two
//   always agree about it.
//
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
// One factory builds them all. Our components declare no meta-object of
// their own, so Qt asks for each under its Qt base class ("QFrame" for the
// calendar); the factory answers only for objects that really are one of
// ours and leaves every other widget to Qt.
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

// The name assistive technology reads for a component: its accessible
// name, else the caption of the label bound to it (TLabel's FocusControl),
// trimmed; empty when it has neither.
QString component_name(const QWidget* widget);

// Puts the components' factory in place, so that Qt builds their
// interfaces, for example CalendarAccessible for every TCalendar. Call
// after the QApplication exists and before any component's interface is
// asked for; later calls do nothing. The application object calls it as
// soon as Qt has started. It also puts in place how announce() speaks:
// the notification child of the source's interface takes the text as its
// name and is shown anew, and hidden again on the message loop's next turn.
void install_accessibility();

}  // namespace gestavo
