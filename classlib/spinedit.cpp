// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/spinedit.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include "classlib/deliver.h"
#include "classlib/embedded_pictures.h"
#include "classlib/numtext.h"

namespace gestavo {

namespace {

// The arrow images: 9 x 6 triangles, with a twice-as-large twin for a
// device pixel ratio of 2, used as masks: the arrow takes the button's text
// colour, so it shows on a dark button as on a light one. Compiled in as
// ready pixels (classlib/images, decoded at build time).
QImage arrow_mask(bool up, qreal ratio) {
    const std::span<const Picture> pictures = spin_arrow_pictures();
    const std::size_t first = up ? 0 : 2;
    if (ratio == 1.0) return pictures[first].image();
    if (ratio == 2.0) {
        QImage image = pictures[first + 1].image();
        image.setDevicePixelRatio(2.0);
        return image;
    }
    // At any other ratio a picture would be resampled into uneven rows or
    // a blur; the triangle is drawn on the device's own pixels instead, as
    // the pictures draw it: rows one pixel apart that grow by one pixel on
    // either side, about as large as the picture at that ratio, with a
    // blank pixel's margin around it.
    const int rows = std::max(2, int(std::lround(4 * ratio)));
    const int base = 2 * rows - 1;
    const int margin = std::max(1, int(std::lround(ratio)));
    const int width = base + 2 * margin;
    // The picture's size at this ratio, so that the triangle sits where
    // the picture's would.
    const int image_width = std::max(width, int(std::ceil(9 * ratio)));
    const int image_height = std::max(rows + 2 * margin, int(std::ceil(6 * ratio)));
    QImage image(image_width, image_height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int left = (image_width - base) / 2;
    const int top = (image_height - rows) / 2;
    for (int row = 0; row < rows; ++row) {
        const int grow = up ? row : rows - 1 - row;
        for (int x = left + rows - 1 - grow; x <= left + rows - 1 + grow; ++x)
            image.setPixel(x, top + row, qRgba(0, 0, 0, 255));
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

// The mask in one colour.
QPixmap tinted(QImage mask, const QColor& color) {
    mask = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&mask);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), mask.size()), color);
    painter.end();
    return QPixmap::fromImage(mask);
}

}  // namespace

TSpinButton::TSpinButton(TSpinEdit* field) : QWidget(field), field_(field) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setMouseTracking(false);
}

QRect TSpinButton::PartRect(Part part) const {
    const int half = height() / 2;
    if (part == Part::Up) return QRect(0, 0, width(), half);
    if (part == Part::Down) return QRect(0, half - 1, width(), height() - (half - 1));
    return {};
}

TSpinButton::Part TSpinButton::PartAt(QPoint point) const {
    if (PartRect(Part::Down).contains(point)) return Part::Down;
    if (PartRect(Part::Up).contains(point)) return Part::Up;
    return Part::None;
}

void TSpinButton::paintEvent(QPaintEvent*) {
    deliver([this] {
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        // A copy of the kept picture gives the very pixels the painting
        // would where the pair lies on whole device pixels and paints
        // itself on the screen's (not rendered into a picture of another
        // ratio).
        if (ratio != std::floor(ratio) || painter.deviceTransform().m11() != ratio) return DrawParts(painter, ratio);
        QStyleOption option;
        option.initFrom(this);
        const Look look{size(), ratio, palette().cacheKey(), int(option.state), style(), layoutDirection()};
        if (!(look == pictures_for_)) {
            pictures_for_ = look;
            pictures_made_.fill(false);
            for (QPixmap& picture : pictures_) picture = QPixmap();
        }
        const Part sunk = over_ ? pressed_ : Part::None;
        const auto which = static_cast<std::size_t>(sunk);
        if (!pictures_made_[which]) {
            pictures_made_[which] = true;
            QPixmap made(size() * ratio);
            made.setDevicePixelRatio(ratio);
            made.fill(Qt::transparent);
            QPainter on_picture(&made);
            DrawParts(on_picture, ratio);
            on_picture.end();
            pictures_[which] = opaque_picture(made);
        }
        if (pictures_[which].isNull()) return DrawParts(painter, ratio);
        painter.drawPixmap(0, 0, pictures_[which]);
    });
}

void TSpinButton::DrawParts(QPainter& painter, qreal ratio) {
    const QColor ink = palette().color(QPalette::ButtonText);
    if (up_image_.isNull() || image_ratio_ != ratio || image_color_ != ink) {
        up_image_ = tinted(arrow_mask(true, ratio), ink);
        down_image_ = tinted(arrow_mask(false, ratio), ink);
        image_ratio_ = ratio;
        image_color_ = ink;
    }
    for (Part part : {Part::Up, Part::Down}) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = PartRect(part);
        const bool sunken = pressed_ == part && over_;
        option.state |= sunken ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        const QPixmap& image = part == Part::Up ? up_image_ : down_image_;
        // Placed on whole device pixels, so that the picture is copied
        // pixel for pixel.
        const QSizeF size = image.deviceIndependentSize();
        const QPointF centre = QRectF(option.rect).center() - QPointF(size.width() / 2, size.height() / 2);
        QPointF at(std::floor(centre.x() * ratio) / ratio, std::floor(centre.y() * ratio) / ratio);
        if (sunken) at += QPointF(1, 1);
        painter.drawPixmap(at, image);
    }
}

void TSpinButton::Press(QPoint point) {
    const Part part = PartAt(point);
    if (part == Part::None) return;
    // Pressing an arrow moves the keyboard focus into the field.
    if (field_->focusPolicy() != Qt::NoFocus) field_->setFocus(Qt::MouseFocusReason);
    pressed_ = part;
    over_ = true;
    set_capture_control(field_);
    // Precise: the repeat never starts early, nor steps sooner than every
    // 100 ms (a coarse timer may fire up to 5 % early).
    timer_.start(kFirstRepeatMs, Qt::PreciseTimer, this);
    update();
}

void TSpinButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || pressed_ != Part::None) return;
    deliver([&] { Press(event->position().toPoint()); });
}

void TSpinButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click presses the arrow again.
    mousePressEvent(event);
}

void TSpinButton::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (pressed_ == Part::None) return;
    const bool over = PartAt(event->position().toPoint()) == pressed_;
    if (over != over_) {
        over_ = over;
        update();
    }
}

void TSpinButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || pressed_ == Part::None) return;
    const bool over = PartAt(event->position().toPoint()) == pressed_;
    deliver([&] {
        const Part part = pressed_;
        CancelMode();
        if (over) Step(part);
    });
}

void TSpinButton::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) return QWidget::timerEvent(event);
    deliver([this] {
        timer_.start(kRepeatMs, Qt::PreciseTimer, this);
        if (over_) Step(pressed_);
    });
}

void TSpinButton::Step(Part part) {
    if (part == Part::Up) field_->StepUp();
    else if (part == Part::Down) field_->StepDown();
}

void TSpinButton::CancelMode() {
    timer_.stop();
    if (pressed_ != Part::None) {
        pressed_ = Part::None;
        over_ = false;
        release_capture_control(field_);
        update();
    }
}

TSpinEdit::TSpinEdit(QWidget* parent)
    : QLineEdit(parent), TControl(this), button_(new TSpinButton(this)), backdrop_(this) {
    setFocusPolicy(Qt::NoFocus);
    // The text area starts one pixel inside the frame, a pixel nearer than
    // a line edit's own, and ends 2 pixels left of the buttons: the buttons
    // cover the frame's right edge and the line edit keeps 2 pixels of its
    // own on either side of the text.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    setTextMargins(-1, 0, TSpinButton::kWidth + 2 - frame - 2, 0);
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString&) {
                deliver([this] {
                    ValueChanged();
                    RaiseChange(OnChange);
                });
            });
    connect(this, &QLineEdit::textChanged, this, [this](const QString&) { deliver([this] { FitText(); }); });
    PlaceButton();
}

QRect TSpinEdit::TextRect() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return contents.marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
}

QFont TSpinEdit::FontFor(const QString& text) const {
    const QFont base = ParentFont() && parentWidget() ? parentWidget()->font() : Font().to_qfont();
    const int room = TextRect().width();
    const int dpi = logicalDpiY();
    for (auto it = fitted_.begin(); it != fitted_.end(); ++it) {
        if (it->text == text && it->room == room && it->dpi == dpi && it->base == base) {
            std::rotate(fitted_.begin(), it, it + 1);
            return fitted_.front().shown;
        }
    }
    // The line edit scrolls once the text and the cursor's pixel no
    // longer fit; a smaller font shows the whole number instead.
    QFont shown = fit_font(base, text, room, 1);
    if (fitted_.size() == kFittedKept) fitted_.pop_back();
    fitted_.insert(fitted_.begin(), Fitted{text, base, room, dpi, shown});
    return shown;
}

void TSpinEdit::FitText() {
    if (fitting_) return;
    fitting_ = true;
    const QFont shown = FontFor(text());
    if (shown != font()) {
        // At the full size a field that takes its parent's font goes back
        // to taking it.
        const bool inherit = ParentFont() && parentWidget() && shown == parentWidget()->font();
        setFont(inherit ? QFont() : shown);
    }
    fitting_ = false;
}

void TSpinEdit::paintEvent(QPaintEvent* event) {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    deliver([&] { backdrop_.Paint(panel, [&] { QLineEdit::paintEvent(event); }); });
}

void TSpinEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) deliver([this] { FitText(); });
}

std::int32_t TSpinEdit::CheckValue(std::int32_t value) const {
    if (min_value_ == max_value_) return value;
    return std::clamp(value, std::min(min_value_, max_value_), std::max(min_value_, max_value_));
}

std::int32_t TSpinEdit::Value() const {
    const QString& current = text();
    const auto parsed = parse_integer(
        std::u16string_view(reinterpret_cast<const char16_t*>(current.utf16()), static_cast<std::size_t>(current.size())));
    return CheckValue(parsed ? *parsed : min_value_);
}

void TSpinEdit::SetValue(std::int32_t value) {
    const QString text = QString::fromStdString(format_integer(CheckValue(value)));
    if (text == this->text()) return;
    // A number that was selected whole stays selected whole, so that
    // typing still replaces it and a screen reader hears no selection go.
    // Selected as selectAll() would select it (from the start, the cursor
    // at the end), without laying the text out again as it does.
    const bool whole = hasSelectedText() && selectedText() == this->text();
    setText(text);
    if (whole) setSelection(0, static_cast<int>(text.size()));
    ValueChanged();
    RaiseChange(OnChange);
}

void TSpinEdit::ValueChanged() {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent changed(this, Value());
    QAccessible::updateAccessibility(&changed);
}

void TSpinEdit::StepUp() {
    const std::int32_t value = Value();
    // A step past the 32-bit range would wrap to the other end; it stops
    // at the limit instead.
    if (value > std::numeric_limits<std::int32_t>::max() - increment_) return;
    SetValue(value + increment_);
}

void TSpinEdit::StepDown() {
    const std::int32_t value = Value();
    if (value < std::numeric_limits<std::int32_t>::min() + increment_) return;
    SetValue(value - increment_);
}

bool TSpinEdit::AcceptsChar(QChar c) {
    if (c == u'\r' || c == u'\n') return false;
    if (c.category() == QChar::Other_Control) return true;
    if (c >= u'0' && c <= u'9') return true;
    if (c == u'+' || c == u'-') return true;
    // The separator of the C library's numeric locale, which the
    // application took from the environment at start: the one the rest of
    // the system uses. Qt's own tables can differ for the same locale name
    // (Egyptian Arabic: U+066B there, "." here), and Qt reports a locale
    // by its name even when it is not installed and the system runs without.
    const QString separator = QString::fromLocal8Bit(std::localeconv()->decimal_point);
    return separator.isEmpty() ? c == u'.' : separator.contains(c);
}

namespace {

// The keys that step the number, which the field handles on their press.
bool is_step_key(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Up || event.key() == Qt::Key_Down) && !(event.modifiers() & Qt::AltModifier);
}

}  // namespace

bool TSpinEdit::event(QEvent* event) {
    // The step keys come again and again: the line edit's answer to
    // whether it takes them before shortcuts is kept.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (is_step_key(*key))
            return step_key_overrides_.Answer(key, isReadOnly(), [&] { return QLineEdit::event(event); });
    }
    return QLineEdit::event(event);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (is_step_key(*event)) {
        event->accept();
        deliver([&] { key == Qt::Key_Up ? StepUp() : StepDown(); });
        show_cursor_now(this, *event);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        QApplication::beep();
        return;
    }
    const QString text = event->text();
    // Shortcuts (Ctrl+V, Ctrl+Z, ...) carry control characters or no text
    // and reach the field; printable characters are filtered.
    if (!text.isEmpty() && !(event->modifiers() & Qt::ControlModifier)) {
        for (QChar c : text) {
            if (!AcceptsChar(c)) {
                event->accept();
                QApplication::beep();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TSpinEdit::keyReleaseEvent(QKeyEvent* event) {
    // The cursor was shown again when the step key was pressed.
    if (event->spontaneous() && is_step_key(*event)) return QWidget::keyReleaseEvent(event);
    QLineEdit::keyReleaseEvent(event);
}

void TSpinEdit::inputMethodEvent(QInputMethodEvent* event) {
    for (QChar c : event->commitString()) {
        if (!AcceptsChar(c)) {
            QApplication::beep();
            QInputMethodEvent empty;
            QLineEdit::inputMethodEvent(&empty);
            event->accept();
            return;
        }
    }
    QLineEdit::inputMethodEvent(event);
}

void TSpinEdit::PlaceButton() {
    button_->setGeometry(width() - TSpinButton::kWidth, 0, TSpinButton::kWidth, height());
}

void TSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
    deliver([this] { FitText(); });
}

void TSpinEdit::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    PlaceButton();
}

void TSpinEdit::SetProperty(const std::string& name, const DefValue& value) {
    if (name == "MinValue") min_value_ = as_int(value, name);
    else if (name == "MaxValue") max_value_ = as_int(value, name);
    else if (name == "Increment") increment_ = std::max(1, as_int(value, name));
    else if (name == "Value") SetValue(as_int(value, name));
    else TControl::SetProperty(name, value);
}

bool TSpinEdit::SetEvent(const std::string& name, TNotifyEvent handler) {
    return BindOnChange(name, OnChange, std::move(handler));
}

}  // namespace gestavo
