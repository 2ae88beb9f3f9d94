// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/accessible.h"

#include <algorithm>
#include <limits>

#include <QAbstractItemView>
#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "classlib/announce.h"
#include "classlib/combobox.h"
#include "classlib/deliver.h"
#include "classlib/forms.h"
#include "classlib/spinedit.h"
#include "classlib/stdctrls.h"

namespace gestavo {

namespace {

// Every call from Qt's accessibility layer into the calendar runs through
// deliver(); when it fails, Qt gets the fallback answer.
template <class R, class F>
R answer(R fallback, F&& work) noexcept {
    R result = fallback;
    deliver([&] { result = work(); });
    return result;
}

// Indexed by day_of_week (1 is Sunday) and by month (1 is January).
constexpr std::array<const char*, 8> kDayNames = {
    "", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 13> kMonthNames = {
    "", "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};

// Full names, or an empty text for a number out of range.
QString weekday_name(int weekday) {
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
    CalendarCellAccessible(TCalendar* calendar, GridCell cell) : calendar_(calendar), cell_(cell) {}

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
        if (header()) return state;
        deliver([&] {
            if (c->DayAt(cell_) == 0) return;  // a blank cell cannot be chosen
            state.selectable = true;
            state.focusable = true;
            if (c->Selected() == cell_) {
                state.selected = true;
                state.focused = c->hasFocus();
            }
        });
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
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
    QPointer<QObject> calendar_;
    GridCell cell_;
};

// The label bound to a widget: a sibling label whose buddy it is, as
// TLabel's FocusControl makes it.
const QLabel* label_of(const QWidget* widget) {
    const QWidget* parent = widget ? widget->parentWidget() : nullptr;
    if (!parent) return nullptr;
    for (const QObject* child : parent->children()) {
        const auto* label = qobject_cast<const QLabel*>(child);
        if (label && label->buddy() == widget) return label;
    }
    return nullptr;
}

using Relations = QList<QPair<QAccessibleInterface*, QAccessible::Relation>>;

// A control with an accessible name of its own is named by that, not by
// the label bound to it: with both, a screen reader says the label and
// then the name ("Days Cycle length in days"). Such a label is then text
// beside the control, and neither of the two names the other. The group
// box around a control still labels it.
Relations without_bound_labels(Relations relations, const QWidget* control) {
    if (!control || control->accessibleName().isEmpty()) return relations;
    relations.removeIf([control](const QPair<QAccessibleInterface*, QAccessible::Relation>& relation) {
        if (relation.second != QAccessible::Label || !relation.first) return false;
        const auto* label = qobject_cast<const QLabel*>(relation.first->object());
        return label && label->buddy() == control;
    });
    return relations;
}

// A caption as a screen reader reads it: a mnemonic's "&" left out, "&&"
// read as one "&".
QString without_mnemonic(const QString& caption) {
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        text += caption[i];
    }
    return text;
}

// A label of ours: read-only text named by its caption. It labels the
// control bound to it (FocusControl) exactly when that control's
// interface counts it among its labels, so the two always agree. Its
// other relations are Qt's (the group box around it labels it).
class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(TLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QLabel* label() const { return qobject_cast<QLabel*>(object()); }

    QString text(QAccessible::Text t) const override {
        return answer(QString(), [&] {
            const QLabel* l = label();
            if (!l) return QString();
            if (t != QAccessible::Name) return QAccessibleWidget::text(t);
            return l->accessibleName().isEmpty() ? without_mnemonic(l->text()) : l->accessibleName();
        });
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    Relations relations(QAccessible::Relation match) const override {
        Relations found;
        deliver([&] {
            found = QAccessibleWidget::relations(QAccessible::Relation(match & ~QAccessible::Labelled));
            const QLabel* l = label();
            if (!l || !l->buddy() || !(match & QAccessible::Labelled)) return;
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(l->buddy());
            if (!control) return;
            const auto* self = static_cast<const QAccessibleInterface*>(this);
            for (const auto& [other, kind] : control->relations(QAccessible::Label))
                if (other == self) {
                    found.append({control, QAccessible::Labelled});
                    return;
                }
        });
        return found;
    }
};

// A hidden child through which its owner says something: announcing
// gives it the text as its name and shows it, which a screen reader
// speaks as a notification without moving the focus. On the next turn of
// the message loop, once the showing has gone out, it is hidden again, so
// that a screen reader's review of the window does not read the text a
// second time beside its owner. It keeps the text as its name: a screen
// reader reads the name only when it gets to the event, and Orca speaks a
// notification that has been hidden since.
class AnnouncementAccessible : public QAccessibleInterface {
public:
    explicit AnnouncementAccessible(QWidget* owner) : owner_(owner) {
        hide_timer_.setSingleShot(true);
        hide_timer_.setInterval(0);
        QObject::connect(&hide_timer_, &QTimer::timeout, [this] { deliver([this] { Hide(); }); });
    }

    // A new text is sent as a change of the name before the showing: a
    // client that keeps a cache of names (libatspi does) reads the name
    // from it as the showing arrives, and would read the text before.
    void Announce(const QString& text) {
        Hide();
        if (text != text_) {
            text_ = text;
            Send(QAccessible::NameChanged);
        }
        shown_ = true;
        Send(QAccessible::ObjectShow);
        hide_timer_.start();
    }

    bool isValid() const override { return owner_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return owner_ ? QAccessible::queryAccessibleInterface(owner_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? text_ : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!owner_ || !shown_) return QRect();
        return QRect(owner_->mapToGlobal(QPoint(0, 0)), owner_->size());
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !owner_;
        state.invisible = !shown_ || !owner_ || !owner_->isVisible();
        return state;
    }

private:
    void Hide() {
        hide_timer_.stop();
        if (!shown_) return;
        shown_ = false;
        Send(QAccessible::ObjectHide);
    }

    void Send(QAccessible::Event type) {
        QAccessibleEvent event(this, type);
        QAccessible::updateAccessibility(&event);
    }

    QPointer<QWidget> owner_;
    QString text_;
    bool shown_ = false;
    // Goes with the interface, so no hiding is left for one that is gone.
    QTimer hide_timer_;
};

// A single line of text of ours (an edit or a spin field), with Qt's
// text interface written anew: every offset's attribute run is the whole
// text, and the text has no attributes. Its one child is the hidden
// notification its announcements go through.
class LineAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    LineAccessible(QLineEdit* line, QAccessible::Role role) : QAccessibleWidget(line, role) {}
    ~LineAccessible() override {
        if (announcement_id_) QAccessible::deleteAccessibleInterface(announcement_id_);
    }

    QLineEdit* line() const { return qobject_cast<QLineEdit*>(object()); }

    Relations relations(QAccessible::Relation match) const override {
        return answer(Relations(), [&] { return without_bound_labels(QAccessibleWidget::relations(match), widget()); });
    }

    void Announce(const QString& text) {
        if (AnnouncementAccessible* announcement = Announcement()) announcement->Announce(text);
    }

    QString text(QAccessible::Text t) const override {
        return answer(QString(), [&] {
            const QLineEdit* l = line();
            if (!l) return QString();
            if (t == QAccessible::Name) return component_name(l);
            if (t == QAccessible::Value) return l->text();
            return QAccessibleWidget::text(t);
        });
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const QLineEdit* l = line()) {
            state.editable = !l->isReadOnly();
            state.readOnly = l->isReadOnly();
            state.selectableText = true;
        }
        return state;
    }

    int childCount() const override { return announcement_id_ ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && announcement_id_ ? QAccessible::accessibleInterface(announcement_id_) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !announcement_id_) return -1;
        return QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)) == announcement_id_ ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        const QLineEdit* l = line();
        if (index != 0 || !l || !l->hasSelectedText()) return;
        *start = l->selectionStart();
        *end = l->selectionEnd();
    }
    int selectionCount() const override {
        const QLineEdit* l = line();
        return l && l->hasSelectedText() ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (QLineEdit* l = line(); l && index == 0) l->deselect();
    }
    void setSelection(int index, int start, int end) override {
        QLineEdit* l = line();
        if (!l || index != 0) return;
        const int length = static_cast<int>(l->text().size());
        start = std::clamp(start, 0, length);
        end = std::clamp(end, 0, length);
        l->setSelection(start, end - start);
    }
    int cursorPosition() const override {
        const QLineEdit* l = line();
        return l ? l->cursorPosition() : 0;
    }
    void setCursorPosition(int position) override {
        if (QLineEdit* l = line()) l->setCursorPosition(position);
    }
    QString text(int start, int end) const override {
        const QLineEdit* l = line();
        if (!l) return QString();
        const QString& all = l->text();
        const int length = static_cast<int>(all.size());
        if (end < 0 || end > length) end = length;  // -1 means to the end
        start = std::clamp(start, 0, end);
        return all.mid(start, end - start);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override {
        return QAccessibleTextInterface::textBeforeOffset(Offset(offset), boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override {
        return QAccessibleTextInterface::textAfterOffset(Offset(offset), boundary, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        return QAccessibleTextInterface::textAtOffset(Offset(offset), boundary, start, end);
    }
    int characterCount() const override {
        const QLineEdit* l = line();
        return l ? static_cast<int>(l->text().size()) : 0;
    }
    QRect characterRect(int offset) const override {
        return answer(QRect(), [&] {
            const QLineEdit* l = line();
            if (!l || offset < 0 || offset >= l->text().size()) return QRect();
            // The text starts at the contents' left edge past the margins
            // (Qt keeps 2 pixels more) and is centred vertically.
            const QFontMetrics metrics(l->font());
            const QRect contents = l->contentsRect().marginsRemoved(l->textMargins());
            const int x = contents.left() + 2 + metrics.horizontalAdvance(l->text().left(offset));
            const int width = metrics.horizontalAdvance(l->text().at(offset));
            const int y = contents.top() + (contents.height() - metrics.height()) / 2;
            return QRect(l->mapToGlobal(QPoint(x, y)), QSize(width, metrics.height()));
        });
    }
    int offsetAtPoint(const QPoint& point) const override {
        QLineEdit* l = line();
        if (!l) return -1;
        const QPoint local = l->mapFromGlobal(point);
        return l->rect().contains(local) ? l->cursorPositionAt(local) : -1;
    }
    void scrollToSubstring(int start, int end) override {
        if (QLineEdit* l = line()) {
            l->setCursorPosition(end);
            l->setCursorPosition(start);
        }
    }
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return QString();
    }

private:
    // -2 stands for the cursor's offset.
    int Offset(int offset) const { return offset == -2 ? cursorPosition() : offset; }

    AnnouncementAccessible* Announcement() {
        if (!announcement_id_) {
            QLineEdit* l = line();
            if (!l) return nullptr;
            announcement_id_ = QAccessible::registerAccessibleInterface(new AnnouncementAccessible(l));
        }
        return static_cast<AnnouncementAccessible*>(QAccessible::accessibleInterface(announcement_id_));
    }

    QAccessible::Id announcement_id_ = 0;
};

// A spin field: its line, and its number as a value. Equal limits leave
// the field unbounded, so its range is then all of 32 bits.
class SpinEditAccessible : public LineAccessible, public QAccessibleValueInterface {
public:
    explicit SpinEditAccessible(TSpinEdit* field) : LineAccessible(field, QAccessible::SpinBox) {}

    TSpinEdit* field() const { return dynamic_cast<TSpinEdit*>(object()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return LineAccessible::interface_cast(type);
    }

    QVariant currentValue() const override {
        return answer(QVariant(), [&] {
            const TSpinEdit* f = field();
            return f ? QVariant(f->Value()) : QVariant();
        });
    }
    void setCurrentValue(const QVariant& value) override {
        TSpinEdit* f = field();
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!f || !ok || f->isReadOnly()) return;
        deliver([&] { f->SetValue(number); });
    }
    QVariant maximumValue() const override {
        const TSpinEdit* f = field();
        if (!f) return QVariant();
        if (f->MinValue() == f->MaxValue()) return std::numeric_limits<std::int32_t>::max();
        return std::max(f->MinValue(), f->MaxValue());
    }
    QVariant minimumValue() const override {
        const TSpinEdit* f = field();
        if (!f) return QVariant();
        if (f->MinValue() == f->MaxValue()) return std::numeric_limits<std::int32_t>::min();
        return std::min(f->MinValue(), f->MaxValue());
    }
    QVariant minimumStepSize() const override {
        const TSpinEdit* f = field();
        return f ? QVariant(f->Increment()) : QVariant();
    }
};

// A drop-down list: a combo box named by what it is, whose value is the
// entry it shows. Its children are the open list's view and, with an edit
// field, that field, as in Qt's own interface. Without an edit field the
// entry it shows is its text: Qt 6.4 offers no selection interface, and a
// screen reader then reads a combo box's value from its text.
class ComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ComboBoxAccessible(TComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        const TComboBox* c = combo();
        if (type == QAccessible::TextInterface && c && !c->lineEdit())
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTextInterface: the shown entry, read-only. While the list
    // has the focus its entry is the selection, as a focused list shows
    // it highlighted; a screen reader says a new entry that is selected.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && selectionCount() == 1) *end = characterCount();
    }
    int selectionCount() const override {
        const TComboBox* c = combo();
        return c && c->hasFocus() && !c->currentText().isEmpty() ? 1 : 0;
    }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const TComboBox* c = combo();
        if (!c) return QString();
        const QString shown = c->currentText();
        const int length = static_cast<int>(shown.size());
        if (end < 0 || end > length) end = length;
        start = std::clamp(start, 0, end);
        return shown.mid(start, end - start);
    }
    int characterCount() const override {
        const TComboBox* c = combo();
        return c ? static_cast<int>(c->currentText().size()) : 0;
    }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return QString();
    }

    TComboBox* combo() const { return dynamic_cast<TComboBox*>(object()); }

    Relations relations(QAccessible::Relation match) const override {
        return answer(Relations(), [&] { return without_bound_labels(QAccessibleWidget::relations(match), widget()); });
    }

    QString text(QAccessible::Text t) const override {
        return answer(QString(), [&] {
            const TComboBox* c = combo();
            if (!c) return QString();
            if (t == QAccessible::Name) return component_name(c);
            if (t == QAccessible::Value) return c->currentText();
            return QAccessibleWidget::text(t);
        });
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const TComboBox* c = combo()) {
            state.expandable = true;
            state.expanded = c->view() && c->view()->isVisible();
            state.editable = c->isEditable();
        }
        return state;
    }

    int childCount() const override {
        const TComboBox* c = combo();
        if (!c) return 0;
        return c->lineEdit() ? 2 : 1;
    }
    QAccessibleInterface* child(int index) const override {
        const TComboBox* c = combo();
        if (!c) return nullptr;
        if (index == 0) return QAccessible::queryAccessibleInterface(c->view());
        if (index == 1 && c->lineEdit()) return QAccessible::queryAccessibleInterface(c->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const TComboBox* c = combo();
        if (!c || !child) return -1;
        if (child->object() == c->view()) return 0;
        if (c->lineEdit() && child->object() == c->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        TComboBox* c = combo();
        if (c && (name == showMenuAction() || name == pressAction())) {
            deliver([&] {
                if (c->view()->isVisible()) c->hidePopup();
                else c->showPopup();
            });
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// A form: a window named by its caption.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(TForm* form) : QAccessibleWidget(form, QAccessible::Window) {}
};

// The one factory of the components' interfaces. Qt calls it for every
// object whose interface it builds, once for each class name of the
// object's meta-objects, the nearest first. Our components declare no
// meta-object of their own, so Qt knows them only by their Qt base
// classes' names: the object itself says whether it is one of ours. A
// dying component is no longer one (its dynamic type has gone back to
// its Qt base) and is left to Qt.
QAccessibleInterface* component_factory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    QAccessibleInterface* made = nullptr;
    deliver([&] {
        if (auto* calendar = dynamic_cast<TCalendar*>(object)) made = new CalendarAccessible(calendar);
        else if (auto* field = dynamic_cast<TSpinEdit*>(object)) made = new SpinEditAccessible(field);
        else if (auto* edit = dynamic_cast<TEdit*>(object)) made = new LineAccessible(edit, QAccessible::EditableText);
        else if (auto* combo = dynamic_cast<TComboBox*>(object)) made = new ComboBoxAccessible(combo);
        else if (auto* form = dynamic_cast<TForm*>(object)) made = new FormAccessible(form);
        else if (auto* label = dynamic_cast<TLabel*>(object)) made = new LabelAccessible(label);
    });
    return made;
}

}  // namespace

QString component_name(const QWidget* widget) {
    if (!widget) return QString();
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    if (const QLabel* label = label_of(widget)) return label->text().trimmed();
    return QString();
}

namespace {

// A source whose interface has no notification child (anything but an
// edit), or a Qt without active accessibility, says nothing.
void announce_by_notification(QWidget* source, const QString& text) {
    if (!source || !QAccessible::isActive()) return;
    if (auto* line = dynamic_cast<LineAccessible*>(QAccessible::queryAccessibleInterface(source)))
        line->Announce(text);
}

}  // namespace

QString calendar_date_words(const TCalendar& calendar) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(weekday_name(day_of_week(calendar.CalendarDate())))
        .arg(calendar.Day())
        .arg(month_name(calendar.Month()))
        .arg(calendar.Year());
}

CalendarAccessible::CalendarAccessible(TCalendar* calendar) : QAccessibleWidget(calendar, QAccessible::Table) {}

CalendarAccessible::~CalendarAccessible() {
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
    const GridCell cell = cell_of_index(index);
    return cellAt(cell.row, cell.col);
}

int CalendarAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    for (int i = 0; i < kGridCells; ++i)
        if (cell_ids_[static_cast<std::size_t>(i)] == id) return i;
    return -1;
}

QAccessibleInterface* CalendarAccessible::childAt(int x, int y) const {
    return answer(static_cast<QAccessibleInterface*>(nullptr), [&]() -> QAccessibleInterface* {
        const TCalendar* c = calendar();
        if (!c) return nullptr;
        const auto cell = c->CellAt(c->mapFromGlobal(QPoint(x, y)));
        return cell ? cellAt(cell->row, cell->col) : nullptr;
    });
}

QAccessibleInterface* CalendarAccessible::focusChild() const {
    return answer(static_cast<QAccessibleInterface*>(nullptr), [&]() -> QAccessibleInterface* {
        const TCalendar* c = calendar();
        if (!c || !c->hasFocus()) return nullptr;
        return cellAt(c->Selected().row, c->Selected().col);
    });
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> CalendarAccessible::relations(
    QAccessible::Relation match) const {
    return without_bound_labels(QAccessibleWidget::relations(match), widget());
}

void* CalendarAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* CalendarAccessible::cellAt(int row, int column) const {
    TCalendar* c = calendar();
    const GridCell cell{row, column};
    if (!c || !in_grid(cell)) return nullptr;
    QAccessible::Id& id = cell_ids_[static_cast<std::size_t>(cell_index(cell))];
    if (!id) {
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
    return cell ? QList<QAccessibleInterface*>{cell} : QList<QAccessibleInterface*>{};
}

QString CalendarAccessible::columnDescription(int column) const {
    const TCalendar* c = calendar();
    if (!c || column < 0 || column > kLastColumn) return QString();
    return weekday_name(c->WeekdayOfColumn(column));
}

QString CalendarAccessible::rowDescription(int row) const {
    if (row == kHeaderRow) return QStringLiteral("Weekdays");
    if (row >= kFirstWeekRow && row <= kLastWeekRow) return QStringLiteral("Week %1").arg(row);
    return QString();
}

void install_accessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(component_factory);
    set_announcer(announce_by_notification);
}

}  // namespace gestavo
