// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/accessible_edit.h"

#include <algorithm>

#include <QFontMetrics>

#include "classlib/accessible_announcement.h"

namespace gestavo {

// Exposes a QLineEdit's text, cursor and selection to assistive technology, reading the widget
// anew at each call. What it keeps is the id of its announcement child, which is 0 until the first
// Announce() registers one. The child methods go by that id, so the child appears only once
// something has been announced. The registration is this object's to undo, which the destructor
// does.
LineAccessible::~LineAccessible() {
    if (announcement_id_) QAccessible::deleteAccessibleInterface(announcement_id_);
}

Relations LineAccessible::relations(QAccessible::Relation match) const {
    return answer(Relations(), [&] { return without_bound_labels(QAccessibleWidget::relations(match), widget()); });
}

void LineAccessible::Announce(const QString& text) {
    if (AnnouncementAccessible* announcement = Announcement()) announcement->Announce(text);
}

QString LineAccessible::text(QAccessible::Text t) const {
    return answer(QString(), [&] {
        const QLineEdit* l = line();
        if (!l) return QString();
        if (t == QAccessible::Name) return component_name(l);
        if (t == QAccessible::Value) return l->text();
        return QAccessibleWidget::text(t);
    });
}

QAccessible::State LineAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (const QLineEdit* l = line()) {
        state.editable = !l->isReadOnly();
        state.readOnly = l->isReadOnly();
        state.selectableText = true;
    }
    return state;
}

QAccessibleInterface* LineAccessible::child(int index) const {
    return index == 0 && announcement_id_ ? QAccessible::accessibleInterface(announcement_id_) : nullptr;
}

int LineAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || !announcement_id_) return -1;
    // Children are compared by registered id, not by address. uniqueId() takes a non-const
    // pointer, hence the cast.
    return QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)) == announcement_id_ ? 0 : -1;
}

void* LineAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void LineAccessible::selection(int index, int* start, int* end) const {
    *start = *end = 0;
    const QLineEdit* l = line();
    // The zeros set above stand when nothing is selected, as QLineEdit would then give -1 for the
    // start.
    if (index != 0 || !l || !l->hasSelectedText()) return;
    *start = l->selectionStart();
    *end = l->selectionEnd();
}

int LineAccessible::selectionCount() const {
    const QLineEdit* l = line();
    return l && l->hasSelectedText() ? 1 : 0;
}

void LineAccessible::removeSelection(int index) {
    if (QLineEdit* l = line(); l && index == 0) l->deselect();
}

void LineAccessible::setSelection(int index, int start, int end) {
    QLineEdit* l = line();
    if (!l || index != 0) return;
    const int length = static_cast<int>(l->text().size());
    // Both ends are clamped separately and may stay in reverse order. In a text of 5 characters,
    // (4, 9) selects from 4 to 5, while (4, 1) passes a length of -3, which selects 1 to 4 with
    // the cursor at 1. addSelection() comes here too, so adding a selection replaces the present
    // one.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    l->setSelection(start, end - start);
}

int LineAccessible::cursorPosition() const {
    const QLineEdit* l = line();
    return l ? l->cursorPosition() : 0;
}

void LineAccessible::setCursorPosition(int position) {
    if (QLineEdit* l = line()) l->setCursorPosition(position);
}

QString LineAccessible::text(int start, int end) const {
    const QLineEdit* l = line();
    if (!l) return QString();
    const QString& all = l->text();
    const int length = static_cast<int>(all.size());
    if (end < 0 || end > length) end = length;  // -1 means to the end
    // With end already within 0 to length, the clamp's bounds are in order; a start past the end
    // gives an empty text.
    start = std::clamp(start, 0, end);
    return all.mid(start, end - start);
}

QString LineAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                         int* end) const {
    return QAccessibleTextInterface::textBeforeOffset(Offset(offset), boundary, start, end);
}

QString LineAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                        int* end) const {
    return QAccessibleTextInterface::textAfterOffset(Offset(offset), boundary, start, end);
}

QString LineAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const {
    return QAccessibleTextInterface::textAtOffset(Offset(offset), boundary, start, end);
}

int LineAccessible::characterCount() const {
    const QLineEdit* l = line();
    return l ? static_cast<int>(l->text().size()) : 0;
}

QRect LineAccessible::characterRect(int offset) const {
    return answer(QRect(), [&] {
        const QLineEdit* l = line();
        // Only offsets of existing characters have a rectangle: in a text of 3 characters these
        // are 0 to 2, and the position after the last gives an empty one.
        if (!l || offset < 0 || offset >= l->text().size()) return QRect();
        // The text starts at the contents' left edge past the margins
        // (Qt keeps 2 pixels more) and is centred vertically.
        const QFontMetrics metrics(l->font());
        const QRect contents = l->contentsRect().marginsRemoved(l->textMargins());
        const int x = contents.left() + 2 + metrics.horizontalAdvance(l->text().left(offset));
        const int width = metrics.horizontalAdvance(l->text().at(offset));
        // Half of the spare height goes above the text: contents 20 high and a font 14 high put it
        // 3 below the top.
        const int y = contents.top() + (contents.height() - metrics.height()) / 2;
        // Callers expect screen coordinates, so the widget's own are mapped; offsetAtPoint() maps
        // the other way.
        return QRect(l->mapToGlobal(QPoint(x, y)), QSize(width, metrics.height()));
    });
}

int LineAccessible::offsetAtPoint(const QPoint& point) const {
    QLineEdit* l = line();
    if (!l) return -1;
    const QPoint local = l->mapFromGlobal(point);
    return l->rect().contains(local) ? l->cursorPositionAt(local) : -1;
}

void LineAccessible::scrollToSubstring(int start, int end) {
    if (QLineEdit* l = line()) {
        // The field keeps its cursor in view, so moving the cursor is what scrolls. The start
        // comes last and is where the cursor stays; a selection is lost on the way.
        l->setCursorPosition(end);
        l->setCursorPosition(start);
    }
}

QString LineAccessible::attributes(int, int* start, int* end) const {
    *start = 0;
    *end = characterCount();
    return QString();
}

AnnouncementAccessible* LineAccessible::Announcement() {
    if (!announcement_id_) {
        QLineEdit* l = line();
        if (!l) return nullptr;
        // Qt's registry owns the interface from here on, and only the id is kept. Later calls find
        // the id set and reuse the same child.
        announcement_id_ = QAccessible::registerAccessibleInterface(new AnnouncementAccessible(l));
    }
    // The downcast holds because nothing but an AnnouncementAccessible is registered under this
    // id.
    return static_cast<AnnouncementAccessible*>(QAccessible::accessibleInterface(announcement_id_));
}

}  // namespace gestavo
