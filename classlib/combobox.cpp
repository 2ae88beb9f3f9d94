// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/combobox.h"

#include <optional>

#include <QAbstractItemView>
#include <QAccessible>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleOptionComboBox>

#include "classlib/deliver.h"
#include "classlib/proxystyle.h"

namespace gestavo {

namespace {

// Some styles open a list without an edit field as a menu of all its
// entries; this one keeps every open list a scrolling list of at most
// maxVisibleItems rows.
class ListPopupStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == QStyle::SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent), TControl(this), backdrop_(this) {
    setFocusPolicy(Qt::NoFocus);
    setStyle(application_proxy_style<ListPopupStyle>());
    setMaxVisibleItems(8);
    setInsertPolicy(QComboBox::NoInsert);
    // A pick from the open list.
    connect(this, &QComboBox::activated, this, [this](int) { deliver([this] { RaiseChange(OnChange); }); });
    // The list's view selects the entry the field shows also while it is
    // closed, so that assistive technology finds the selected entry among
    // the list's items.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) { deliver([&] { ShowEntry(index); }); });
    SetStyle(TComboBoxStyle::csDropDown);
}

void TComboBox::SetStyle(TComboBoxStyle style) {
    style_ = style;
    const bool editable = style == TComboBoxStyle::csDropDown;
    if (editable == isEditable() && (editable == (lineEdit() != nullptr))) return;
    setEditable(editable);
    if (editable) ConnectEditor();
}

void TComboBox::ConnectEditor() {
    QLineEdit* editor = lineEdit();
    // No completion: every key typed is one edit and one change.
    setCompleter(nullptr);
    // Qt picks the entry that the typed text names on Enter and again when
    // the field loses the focus (Tab, a click elsewhere, the list opening).
    // Neither is a pick by the user: the text stays as typed, the selection
    // as it was, and no change is raised. A pick from the open list still
    // comes through `activated`.
    disconnect(editor, &QLineEdit::returnPressed, this, nullptr);
    disconnect(editor, &QLineEdit::editingFinished, this, nullptr);
    connect(editor, &QLineEdit::textEdited, this, [this](const QString& text) {
        deliver([this, &text] {
            SelectNamedEntry(text);
            RaiseChange(OnChange);
        });
    });
}

void TComboBox::SelectNamedEntry(const QString& text) {
    // Typing a whole entry's name ("march" or "March") selects that entry,
    // so that the handler sees the month the user typed; any other text
    // leaves the selection where it was. The typed text itself stays as
    // typed, caret and all.
    const int index = findText(text, Qt::MatchFixedString);
    if (index < 0 || index == currentIndex()) return;
    QLineEdit* editor = lineEdit();
    const int caret = editor->cursorPosition();
    setCurrentIndex(index);
    editor->setText(text);
    editor->setCursorPosition(caret);
}

void TComboBox::ShowEntry(int index) {
    if (QItemSelectionModel* selection = view() ? view()->selectionModel() : nullptr) {
        // Selected, not made current: a view's current item is where the
        // focus goes when the list is open, and it is closed.
        const QModelIndex entry = model()->index(index, modelColumn(), rootModelIndex());
        if (entry.isValid()) selection->select(entry, QItemSelectionModel::ClearAndSelect);
        else selection->clearSelection();
    }
    // Without an edit field the shown entry is the list's text for
    // assistive technology; the edit field reports its own changes.
    const QString shown = currentText();
    if (!lineEdit() && shown != shown_ && QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, shown_, shown);
        QAccessible::updateAccessibility(&changed);
    }
    shown_ = shown;
}

void TComboBox::SetItemIndex(int index) {
    if (index < -1 || index >= count()) index = -1;
    setCurrentIndex(index);
}

void TComboBox::SetText(const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (isEditable()) {
        setEditText(t);
    } else {
        setCurrentIndex(findText(t));
    }
}

void TComboBox::PickByKey(int index) {
    if (index < 0 || index >= count() || index == currentIndex()) return;
    setCurrentIndex(index);
    // Selected as selectAll() selects it, without laying the text out again
    // as it does.
    if (isEditable()) lineEdit()->setSelection(0, static_cast<int>(lineEdit()->text().size()));
    RaiseChange(OnChange);
}

std::optional<int> TComboBox::KeyTarget(const QKeyEvent* event) const {
    const bool alt = event->modifiers() & Qt::AltModifier;
    const int index = currentIndex();
    const int last = count() - 1;
    std::optional<int> target;  // the entry the key picks, if it picks one
    switch (event->key()) {
    case Qt::Key_Up:
        if (!alt) target = index < 0 ? 0 : std::max(0, index - 1);
        break;
    case Qt::Key_Down:
        if (!alt) target = index < 0 ? 0 : std::min(last, index + 1);
        break;
    case Qt::Key_PageUp:
        target = index < 0 ? 0 : std::max(0, index - (maxVisibleItems() - 1));
        break;
    case Qt::Key_PageDown:
        target = index < 0 ? 0 : std::min(last, index + (maxVisibleItems() - 1));
        break;
    case Qt::Key_Home:
        if (!isEditable()) target = 0;
        break;
    case Qt::Key_End:
        if (!isEditable()) target = last;
        break;
    default:
        if (!isEditable() && !event->text().isEmpty() && event->text().at(0).isPrint()) {
            // Typing a letter picks the next entry that begins with it.
            const QString key = event->text().left(1);
            for (int step = 1; step <= count(); ++step) {
                const int i = (index + step + count()) % count();
                if (itemText(i).startsWith(key, Qt::CaseInsensitive)) {
                    target = i;
                    break;
                }
            }
            if (!target) target = index;
        }
        break;
    }
    return target;
}

bool TComboBox::event(QEvent* event) {
    // The keys that pick entries come again and again: the edit field's
    // answer to whether it takes them before shortcuts is kept.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (QLineEdit* editor = lineEdit(); editor && KeyTarget(key))
            return pick_key_overrides_.Answer(key, editor->isReadOnly(), [&] { return QComboBox::event(event); });
    }
    return QComboBox::event(event);
}

void TComboBox::keyPressEvent(QKeyEvent* event) {
    // The closed list moves its selection with the keys itself, so that a
    // key that moves it raises exactly one change and one that cannot move
    // it raises none.
    if (const std::optional<int> target = KeyTarget(event)) {
        event->accept();
        deliver([&] { PickByKey(*target); });
        if (QLineEdit* editor = lineEdit()) show_cursor_now(editor, *event);
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TComboBox::keyReleaseEvent(QKeyEvent* event) {
    // The editor's cursor was shown again when the key picked the entry.
    if (lineEdit() && event->spontaneous() && KeyTarget(event)) return QWidget::keyReleaseEvent(event);
    QComboBox::keyReleaseEvent(event);
}

void TComboBox::wheelEvent(QWheelEvent* event) {
    // The wheel does not pick entries: scrolling past a field must not
    // change the date.
    event->ignore();
}

void TComboBox::SetProperty(const std::string& name, const DefValue& value) {
    if (name == "Style") {
        static constexpr Choice<TComboBoxStyle> kStyles[] = {
            {"csDropDown", TComboBoxStyle::csDropDown},
            {"csDropDownList", TComboBoxStyle::csDropDownList},
        };
        SetStyle(as_choice(value, name, kStyles, "combo box style"));
    } else if (name == "Items") {
        const QString text = currentText();
        clear();
        for (const std::string& item : as_string_list(value, name)) addItem(QString::fromStdString(item));
        setCurrentIndex(-1);
        if (isEditable()) setEditText(text);
    } else if (name == "Text") {
        SetText(as_string(value, name));
    } else if (name == "ItemIndex") {
        SetItemIndex(as_int(value, name));
    } else if (name == "ItemHeight") {
        // The rows take their height from the font; the entry is checked
        // and otherwise not used.
        as_int(value, name);
    } else {
        TControl::SetProperty(name, value);
    }
}

bool TComboBox::SetEvent(const std::string& name, TNotifyEvent handler) {
    return BindOnChange(name, OnChange, std::move(handler));
}

void TComboBox::FitItems() {
    if (Loading() || fitting_) return;
    fitting_ = true;
    // In a font whose letters are wider than the design's the longest
    // entry would not fit the field; the font is made as much smaller as
    // that entry needs.
    const QFont base = ParentFont() && parentWidget() ? parentWidget()->font() : Font().to_qfont();
    const QFontMetricsF metrics(base);
    QString widest;
    for (int i = 0; i < count(); ++i)
        if (metrics.horizontalAdvance(itemText(i)) > metrics.horizontalAdvance(widest)) widest = itemText(i);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // An edit field keeps 2 pixels either side and scrolls once the text
    // and the cursor's pixel no longer fit.
    const QFont shown =
        lineEdit() ? fit_font(base, widest, field.width() - 4, 1) : fit_font(base, widest, field.width());
    if (shown != font()) setFont(ParentFont() && shown == base ? QFont() : shown);
    fitting_ = false;
}

void TComboBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    deliver([this] { FitItems(); });
}

void TComboBox::paintEvent(QPaintEvent* event) {
    deliver([&] {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        if (!backdrop_.Paint(option)) QComboBox::paintEvent(event);
    });
}

void TComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange) deliver([this] { FitItems(); });
}

}  // namespace gestavo
