// SPDX-License-Identifier: GPL-3.0-or-later
// A drop-down list: a combo box named by what it is, whose value is the
// entry it shows. Its children are the open list's view and, with an edit
// field, that field, as in Qt's own interface. Without an edit field the
// entry it shows is its text: Qt 6.4 offers no selection interface, and a
// screen reader then reads a combo box's value from its text.
#pragma once

#include <QAccessibleWidget>

#include "classlib/accessible_base.h"
#include "classlib/combobox.h"

namespace gestavo {

class ComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ComboBoxAccessible(TComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface: the shown entry, read-only. While the list
    // has the focus its entry is the selection, as a focused list shows
    // it highlighted; a screen reader says a new entry that is selected.
    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override;

    TComboBox* combo() const { return dynamic_cast<TComboBox*>(object()); }

    Relations relations(QAccessible::Relation match) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
};

}  // namespace gestavo
