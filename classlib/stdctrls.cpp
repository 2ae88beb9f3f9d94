#include "classlib/stdctrls.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QTimerEvent>

#include "classlib/accessible.h"
#include "classlib/deliver.h"
#include "classlib/errors.h"

namespace gestavo {

TEdit::TEdit(QWidget* parent) : QLineEdit(parent), TControl(this) {
    setFocusPolicy(Qt::NoFocus);
}

void TEdit::SetText(const std::string& text) { SetText(QString::fromStdString(text)); }

void TEdit::SetText(const QString& text) {
    if (text == this->text()) return;
    setText(text);
    setCursorPosition(0);
    if (!announce_changes_) return;
    // Before the window shows there is no one to tell; after, the changes
    // of one action are gathered until the loop is idle again.
    if (!isVisible()) announced_ = text;
    else if (!announce_timer_.isActive()) announce_timer_.start(0, this);
}

void TEdit::SetAnnounceChanges(bool announce) {
    announce_changes_ = announce;
    announced_ = text();
    announce_timer_.stop();
}

void TEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() != announce_timer_.timerId()) return QLineEdit::timerEvent(event);
    announce_timer_.stop();
    deliver([this] {
        if (text() == announced_) return;
        announced_ = text();
        const QString name = accessibleName();
        announce(this, name.isEmpty() ? announced_ : name + u' ' + announced_);
    });
}

void TEdit::SetProperty(const std::string& name, const DefValue& value) {
    if (name == "ReadOnly") setReadOnly(as_bool(value, name));
    else if (name == "AnnounceChanges") SetAnnounceChanges(as_bool(value, name));
    else if (name == "AutoSelect") auto_select_ = as_bool(value, name);
    else if (name == "Text") SetText(as_string(value, name));
    else TControl::SetProperty(name, value);
}

void TEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // QLineEdit selects all on keyboard focus; without AutoSelect the text
    // stays unselected, the cursor where it was.
    if (!auto_select_) deselect();
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent), TControl(this) {
    setFocusPolicy(Qt::NoFocus);
    setTabChangesFocus(true);
    // Lines wrap at the memo's width and no scroll bar shows, unless the
    // definition asks for one.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TMemo::SetProperty(const std::string& name, const DefValue& value) {
    if (name == "ReadOnly") setReadOnly(as_bool(value, name));
    else if (name == "Lines") {
        QStringList lines;
        for (const std::string& line : as_string_list(value, name)) lines << QString::fromStdString(line);
        setPlainText(lines.join(u'\n'));
    } else if (name == "ScrollBars") {
        struct Bars {
            bool vertical, horizontal;
        };
        static constexpr Choice<Bars> kBars[] = {
            {"ssNone", {false, false}},
            {"ssHorizontal", {false, true}},
            {"ssVertical", {true, false}},
            {"ssBoth", {true, true}},
        };
        const Bars bars = as_choice(value, name, kBars, "scroll bars");
        setVerticalScrollBarPolicy(bars.vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(bars.horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    } else if (name == "WordWrap") {
        setLineWrapMode(as_bool(value, name) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    } else TControl::SetProperty(name, value);
}

TLabel::TLabel(QWidget* parent) : QLabel(parent), TControl(this) {
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const std::string& caption) {
    setText(QString::fromStdString(caption));
    AdjustBounds();
    // The labelled control may be named by the caption.
    if (buddy() && QAccessible::isActive()) {
        QAccessibleEvent renamed(buddy(), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
}

void TLabel::Loaded() {
    // Every control of the window exists by now, also those the
    // definition names after the label.
    if (!focus_control_.empty()) {
        QWidget* control = window()->findChild<QWidget*>(QString::fromStdString(focus_control_));
        if (!control || control == this)
            throw EReadError(Name() + ".FocusControl: the window has no control " + focus_control_);
        setBuddy(control);
    }
    AdjustBounds();
}

void TLabel::SetProperty(const std::string& name, const DefValue& value) {
    if (name == "Caption") SetCaption(as_string(value, name));
    else if (name == "AutoSize") {
        auto_size_ = as_bool(value, name);
        AdjustBounds();
    } else if (name == "Transparent") setAutoFillBackground(!as_bool(value, name));
    else if (name == "FocusControl") focus_control_ = as_ident(value, name);
    else TControl::SetProperty(name, value);
}

void TLabel::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    AdjustBounds();
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) AdjustBounds();
}

void TLabel::AdjustBounds() {
    if (!auto_size_ || Loading()) return;
    // The caption's extent in the label's font; the left edge stays.
    const QFontMetrics metrics(font());
    const int width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    setGeometry(x(), y(), width, metrics.height());
}

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent), TControl(this) {
    setFocusPolicy(Qt::NoFocus);
}

void TGroupBox::SetVisible(bool visible) {
    if (!visible) {
        // Qt would pass the focus on to the next control; the window is
        // left with no focused control instead.
        QWidget* focus = QApplication::focusWidget();
        if (focus && isAncestorOf(focus)) focus->clearFocus();
    }
    setVisible(visible);
}

void TGroupBox::SetProperty(const std::string& name, const DefValue& value) {
    if (name == "Caption") setTitle(QString::fromStdString(as_string(value, name)));
    else if (name == "Visible") SetVisible(as_bool(value, name));
    else TControl::SetProperty(name, value);
}

TBevel::TBevel(QWidget* parent) : QFrame(parent), TControl(this) {
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::SetProperty(const std::string& name, const DefValue& value) {
    if (name == "Shape") {
        static constexpr Choice<int> kShapes[] = {
            {"bsFrame", QFrame::Box | QFrame::Sunken},
            {"bsBox", QFrame::Panel | QFrame::Sunken},
        };
        setFrameStyle(as_choice(value, name, kShapes, "bevel shape"));
    } else TControl::SetProperty(name, value);
}

}  // namespace gestavo
