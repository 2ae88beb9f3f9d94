// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/stdctrls.h"

#include <cstring>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFocusEvent>
#include <QResizeEvent>
#include <QFontMetrics>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimerEvent>

#include "classlib/announce.h"
#include "classlib/deliver.h"
#include "classlib/embedded_pictures.h"
#include "classlib/errors.h"
#include "classlib/screen.h"

namespace gestavo {

namespace {

// How long an announcing edit's text must stay as it is before it is
// said. Every key is an action of its own, so a number typed digit by
// digit, or a key held down, would otherwise be said once for each key,
// each time with the text of the last: a burst of changes is said once,
// with the text it ends on. A precise timer, which never fires early (a
// coarse one may fire up to 5 % early): the text has always stood the
// whole wait when it is said.
constexpr int kAnnounceQuietMs = 400;

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent), TControl(this), backdrop_(this) {
    setFocusPolicy(Qt::NoFocus);
}

void TEdit::SetText(const std::string& text) { SetText(QString::fromStdString(text)); }

void TEdit::SetText(const QString& text) {
    if (text == this->text()) return;
    setText(text);
    setCursorPosition(0);
    if (!announce_changes_) return;
    // Before the window shows, or while no assistive technology listens,
    // there is no one to tell; else each change starts the wait anew.
    if (!isVisible() || !QAccessible::isActive()) announced_ = text;
    else announce_timer_.start(kAnnounceQuietMs, Qt::PreciseTimer, this);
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

void TEdit::paintEvent(QPaintEvent* event) {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    deliver([&] { backdrop_.Paint(panel, [&] { QLineEdit::paintEvent(event); }); });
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

bool TMemo::LinesFit(const QFont& font) const {
    // The lines laid out as the plain text layout lays them out, at the
    // width inside the frame with no bar.
    const QRect inside = contentsRect();
    const qreal margin = document()->documentMargin();
    const qreal width = inside.width() - 2 * margin - 1;  // less the cursor
    qreal height = margin;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), font);
        layout.setTextOption(document()->defaultTextOption());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(std::max<qreal>(width, 1));
            height += line.height();
        }
        layout.endLayout();
        if (height > inside.height()) return false;
    }
    // The document's margin below the last line too, as the memo lays it
    // out.
    return height + margin <= inside.height();
}

FittedFont TMemo::FittingFont(const QFont& base) const {
    // In a font whose letters are wider or taller than the design's the
    // lines wrap into more lines than the memo holds: the font is made as
    // much smaller as they need to show whole, wrapped at the same width,
    // down to a share of its size below which text is too small to read.
    // The largest size that fits, to a 64th of the size: fewer wrapped
    // lines never need more room, so the sizes that fit are all below
    // those that do not.
    return largest_fitting_size(base, kMinFontShare, [this](const QFont& font) { return LinesFit(font); });
}

void TMemo::FitLines() {
    // With a bar of the definition's the lines scroll as they need.
    if (vertical_bar_ || fitting_) return;
    fitting_ = true;
    const QFont base = ParentFont() && parentWidget() ? parentWidget()->font() : Font().to_qfont();
    const FittedFont shown = FittingFont(base);
    if (shown.font != font()) setFont(ParentFont() && shown.font == base ? QFont() : shown.font);
    // Lines that still do not fit at the smallest size would be out of
    // reach without a bar: then one shows. Whether they fit is judged at
    // the full width, without the bar; Qt's own "as needed" judges with
    // the bar's width taken off once it has shown, and may keep one that
    // the lines do not need.
    const Qt::ScrollBarPolicy policy = shown.fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn;
    const bool changed = policy != verticalScrollBarPolicy();
    // Set also when it stays: a shown memo then lays its bar out anew.
    setVerticalScrollBarPolicy(policy);
    // A hidden memo lays its bar and lines out only when it is next
    // resized, and would wrap its lines at the width they had without the
    // bar; they are laid out anew at once.
    if (changed && !isVisible()) {
        QResizeEvent again(size(), QSize());  // a width of its own: the lines are laid out anew
        QPlainTextEdit::resizeEvent(&again);
    }
    fitting_ = false;
}

void TMemo::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    // What was laid out while hidden is laid out again as shown, with the
    // bar's width, if there is a bar, taken off the lines.
    deliver([this] {
        FitLines();
        QResizeEvent again(size(), QSize());  // a width of its own: the lines are laid out anew
        QPlainTextEdit::resizeEvent(&again);
    });
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    deliver([this] { FitLines(); });
}

void TMemo::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) deliver([this] { FitLines(); });
}

void TMemo::SetProperty(const std::string& name, const DefValue& value) {
    if (name == "ReadOnly") {
        setReadOnly(as_bool(value, name));
        // Read-only text still shows a caret when it has the focus, which
        // the keys move, select and scroll with.
        if (isReadOnly()) setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    else if (name == "Lines") {
        QStringList lines;
        for (const std::string& line : as_string_list(value, name)) lines << QString::fromStdString(line);
        setPlainText(lines.join(u'\n'));
        FitLines();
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
        vertical_bar_ = bars.vertical;
        setVerticalScrollBarPolicy(bars.vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(bars.horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        FitLines();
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
    if (Loading() || fitting_) return;
    fitting_ = true;
    // The caption has the room up to its parent's right edge when its size
    // follows it, or its own width. In a font whose letters are wider than
    // the design's the label would reach past that; the font is made as
    // much smaller as the caption needs to fit whole.
    const QFont base = ParentFont() && parentWidget() ? parentWidget()->font() : Font().to_qfont();
    const int room = auto_size_ ? (parentWidget() ? parentWidget()->width() - x() : kMaxCoordinate) : width();
    const QFont shown = fit_font(base, text(), std::max(room, 0));
    if (shown != font()) setFont(ParentFont() && shown == base ? QFont() : shown);
    if (auto_size_) {
        // The caption's extent in the label's font; the left edge stays.
        const QFontMetrics metrics(font());
        const int width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
        setGeometry(x(), y(), width, metrics.height());
    }
    fitting_ = false;
}

namespace {

// Fusion draws a group box's frame from a picture in Qt's resources, loaded
// by name at the first paint. Named without a format, Qt asks every image
// plugin whether it reads it, and so loads them all (SVG with QtSvg, GIF,
// ICO, JPEG) before the window's first frame. Read here as the PNG it is,
// through no plugin, and put in the pixmap cache under the key under which
// QPixmap::load looks for it first, the picture is found there. Should
// Qt's key ever differ, the style loads the picture as before.
constexpr char kFusionGroupBoxPicture[] = ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";

// A number as QPixmap::load spells it in its cache keys: each byte in
// memory order, low hex digit first.
template <class T>
void append_key_hex(QString& key, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const unsigned char byte : bytes) {
        key += QLatin1Char(kDigits[byte & 0xf]);
        key += QLatin1Char(kDigits[byte >> 4]);
    }
}

}  // namespace

QString TGroupBox::PictureCacheKey(const QString& path) {
    const QFileInfo info(path);
    QString key = QStringLiteral("qt_pixmap") + info.absoluteFilePath();
    append_key_hex(key, static_cast<unsigned>(info.lastModified().toSecsSinceEpoch()));
    append_key_hex(key, static_cast<quint64>(info.size()));
    append_key_hex(key, 0u);  // QPlatformPixmap::PixmapType
    return key;
}

QImage TGroupBox::CompiledInFramePicture(const QString& path) {
    // Decoded at build time from Qt's resource; taken only while the
    // resource is still that very file, so that another Qt's picture is
    // never shown in its place.
    const Picture& picture = fusion_group_box_pictures().front();
    const QResource resource(path);
    if (!resource.isValid()) return {};
    const QByteArray bytes = resource.uncompressedData();
    if (static_cast<std::size_t>(bytes.size()) != picture.source_size ||
        std::memcmp(bytes.constData(), picture.source, picture.source_size) != 0)
        return {};
    return picture.image();
}

void TGroupBox::PreloadFramePicture(const QStyle* style) {
    if (!style || style->name().compare(u"fusion", Qt::CaseInsensitive) != 0) return;
    const QString path = QString::fromLatin1(kFusionGroupBoxPicture);
    const QString key = PictureCacheKey(path);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return;
    QImage image = CompiledInFramePicture(path);
    if (image.isNull()) {
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        image = reader.read();
    }
    if (!image.isNull()) QPixmapCache::insert(key, QPixmap::fromImage(image));
}

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent), TControl(this) {
    setFocusPolicy(Qt::NoFocus);
    PreloadFramePicture(style());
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

void TGroupBox::paintEvent(QPaintEvent* event) {
    QGroupBox::paintEvent(event);
    deliver([this] {
        QPainter painter(this);
        paint_focus_ring(this, painter);
    });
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

void TBevel::paintEvent(QPaintEvent* event) {
    // The frame's lines lie within its width of the edges. A repaint well
    // inside them, by a pixel more than the frame's width so that no line
    // drawn at a fractional scale reaches in, would draw nothing.
    const int margin = frameWidth() + 1;
    const QRect inside = rect().adjusted(margin, margin, -margin, -margin);
    for (const QRect& part : event->region()) {
        if (!inside.contains(part)) return QFrame::paintEvent(event);
    }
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
