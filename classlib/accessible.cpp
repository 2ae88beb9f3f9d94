// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/accessible.h"

#include <QAccessible>

#include "classlib/accessible_calendar.h"
#include "classlib/accessible_combobox.h"
#include "classlib/accessible_edit.h"
#include "classlib/accessible_form.h"
#include "classlib/accessible_label.h"
#include "classlib/accessible_spinedit.h"
#include "classlib/announce.h"
#include "classlib/deliver.h"
#include "classlib/stdctrls.h"

namespace gestavo {

namespace {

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

// A source whose interface has no notification child (anything but an
// edit), or a Qt without active accessibility, says nothing.
void announce_by_notification(QWidget* source, const QString& text) {
    if (!source || !QAccessible::isActive()) return;
    if (auto* line = dynamic_cast<LineAccessible*>(QAccessible::queryAccessibleInterface(source)))
        line->Announce(text);
}

}  // namespace

void install_accessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(component_factory);
    set_announcer(announce_by_notification);
}

}  // namespace gestavo
