// SPDX-License-Identifier: GPL-3.0-or-later
// A single line of text of ours (an edit or a spin field), with Qt's
// text interface written anew: every offset's attribute run is the whole
// text, and the text has no attributes. Its one child is the hidden
// notification its announcements go through.
#pragma once

#include <QAccessibleWidget>
#include <QLineEdit>

#include "classlib/accessible_base.h"

namespace gestavo {

class AnnouncementAccessible;

class LineAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    LineAccessible(QLineEdit* line, QAccessible::Role role) : QAccessibleWidget(line, role) {}
    ~LineAccessible() override;

    QLineEdit* line() const { return qobject_cast<QLineEdit*>(object()); }

    Relations relations(QAccessible::Relation match) const override;
    void Announce(const QString& text);
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    int childCount() const override { return announcement_id_ ? 1 : 0; }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int, int* start, int* end) const override;

private:
    // -2 stands for the cursor's offset.
    int Offset(int offset) const { return offset == -2 ? cursorPosition() : offset; }

    AnnouncementAccessible* Announcement();
    QAccessible::Id announcement_id_ = 0;
};

}  // namespace gestavo
