// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/accessible_combobox.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QLineEdit>

#include "classlib/deliver.h"

namespace gestavo {

// Presents a TComboBox to assistive technology by asking the live widget at every query and
// keeping no state. The text interface is handed out only while the box has no edit field; with
// one, the field is reported as the second child instead and the cast goes to Qt's own. Queries
// fetch the combo anew and give an empty or neutral answer when it is null, while the actions open
// or close the list.
void* ComboBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
    const TComboBox* c = combo();
    if (type == QAccessible::TextInterface && c && !c->lineEdit())
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void ComboBoxAccessible::selection(int index, int* start, int* end) const {
    *start = *end = 0;
    // Index 0 is the one selection there can be. With the focus on the box and "Blue" shown, this
    // gives 0 to 4; otherwise both offsets stay 0.
    if (index == 0 && selectionCount() == 1) *end = characterCount();
}

int ComboBoxAccessible::selectionCount() const {
    const TComboBox* c = combo();
    return c && c->hasFocus() && !c->currentText().isEmpty() ? 1 : 0;
}

QString ComboBoxAccessible::text(int start, int end) const {
    const TComboBox* c = combo();
    if (!c) return QString();
    const QString shown = c->currentText();
    const int length = static_cast<int>(shown.size());
    // The end is settled first because the clamp below needs an upper bound of at least 0. With
    // "Blue", (2, -1) gives "ue", and (3, 1) pulls start back to 1 and gives an empty text.
    if (end < 0 || end > length) end = length;
    start = std::clamp(start, 0, end);
    return shown.mid(start, end - start);
}

int ComboBoxAccessible::characterCount() const {
    const TComboBox* c = combo();
    return c ? static_cast<int>(c->currentText().size()) : 0;
}

QString ComboBoxAccessible::attributes(int, int* start, int* end) const {
    *start = 0;
    *end = characterCount();
    return QString();
}

Relations ComboBoxAccessible::relations(QAccessible::Relation match) const {
    return answer(Relations(), [&] { return without_bound_labels(QAccessibleWidget::relations(match), widget()); });
}

QString ComboBoxAccessible::text(QAccessible::Text t) const {
    return answer(QString(), [&] {
        const TComboBox* c = combo();
        if (!c) return QString();
        if (t == QAccessible::Name) return component_name(c);
        if (t == QAccessible::Value) return c->currentText();
        return QAccessibleWidget::text(t);
    });
}

QAccessible::State ComboBoxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (const TComboBox* c = combo()) {
        state.expandable = true;
        state.expanded = c->view() && c->view()->isVisible();
        state.editable = c->isEditable();
    }
    return state;
}

int ComboBoxAccessible::childCount() const {
    const TComboBox* c = combo();
    if (!c) return 0;
    // Must agree with child() and indexOfChild(): the view is at 0, the edit field at 1 when there
    // is one.
    return c->lineEdit() ? 2 : 1;
}

QAccessibleInterface* ComboBoxAccessible::child(int index) const {
    const TComboBox* c = combo();
    if (!c) return nullptr;
    if (index == 0) return QAccessible::queryAccessibleInterface(c->view());
    if (index == 1 && c->lineEdit()) return QAccessible::queryAccessibleInterface(c->lineEdit());
    return nullptr;
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const TComboBox* c = combo();
    if (!c || !child) return -1;
    if (child->object() == c->view()) return 0;
    if (c->lineEdit() && child->object() == c->lineEdit()) return 1;
    return -1;
}

QStringList ComboBoxAccessible::actionNames() const {
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
}

void ComboBoxAccessible::doAction(const QString& name) {
    TComboBox* c = combo();
    // Pressing and showing the menu do the same: each toggles the list. The return below keeps
    // Qt's handling from acting a second time.
    if (c && (name == showMenuAction() || name == pressAction())) {
        deliver([&] {
            if (c->view()->isVisible()) c->hidePopup();
            else c->showPopup();
        });
        return;
    }
    QAccessibleWidget::doAction(name);
}

}  // namespace gestavo
