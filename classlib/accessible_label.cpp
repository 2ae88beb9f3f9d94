// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/accessible_label.h"

#include "classlib/deliver.h"

namespace gestavo {

namespace {

// A caption as a screen reader reads it: a mnemonic's "&" left out, "&&"
// read as one "&".
QString without_mnemonic(const QString& caption) {
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skips the "&" and takes the next character whatever it is, so "&Save" gives "Save" and
        // "A && B" gives "A & B". An "&" at the very end has nothing after it and is kept.
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        text += caption[i];
    }
    return text;
}

}  // namespace

QString LabelAccessible::text(QAccessible::Text t) const {
    return answer(QString(), [&] {
        const QLabel* l = label();
        if (!l) return QString();
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        return l->accessibleName().isEmpty() ? without_mnemonic(l->text()) : l->accessibleName();
    });
}

QAccessible::State LabelAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    return state;
}

Relations LabelAccessible::relations(QAccessible::Relation match) const {
    Relations found;
    deliver([&] {
        // Labelled is masked out of what Qt is asked, since the code below alone decides it; a
        // match of Label and Labelled asks Qt for Label only.
        found = QAccessibleWidget::relations(QAccessible::Relation(match & ~QAccessible::Labelled));
        const QLabel* l = label();
        if (!l || !l->buddy() || !(match & QAccessible::Labelled)) return;
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(l->buddy());
        if (!control) return;
        const auto* self = static_cast<const QAccessibleInterface*>(this);
        for (const auto& [other, kind] : control->relations(QAccessible::Label))
            if (other == self) {
                // Added at most once, as the return ends the search. Each early return leaves Qt's
                // relations in the result.
                found.append({control, QAccessible::Labelled});
                return;
            }
    });
    return found;
}

}  // namespace gestavo
