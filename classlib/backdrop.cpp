// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/backdrop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>

#include "classlib/proxystyle.h"

namespace gestavo {

namespace {

// The edit whose panel is in the picture it has just drawn.
const QWidget* g_panel_drawn = nullptr;

// The application's style, except that it draws no panel for the edit
// that has drawn its own.
class PanelPictureStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelLineEdit && widget && widget == g_panel_drawn) return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

bool same_palette(const QStyleOption& a, const QStyleOption& b) {
    return a.palette.currentColorGroup() == b.palette.currentColorGroup() &&
           (a.palette.cacheKey() == b.palette.cacheKey() || a.palette == b.palette);
}

bool same_panel(const QStyleOptionFrame& a, const QStyleOptionFrame& b) {
    return a.state == b.state && a.rect == b.rect && a.direction == b.direction && a.lineWidth == b.lineWidth &&
           a.midLineWidth == b.midLineWidth && a.features == b.features && a.frameShape == b.frameShape &&
           same_palette(a, b);
}

// Everything of a combo box's option that the style may draw from. The
// entry's text is not drawn where an edit field shows it: the styles draw
// the box's label text only for a box without one.
bool same_combo(const QStyleOptionComboBox& a, const QStyleOptionComboBox& b) {
    return a.state == b.state && a.rect == b.rect && a.direction == b.direction && a.subControls == b.subControls &&
           a.activeSubControls == b.activeSubControls && a.editable == b.editable && a.frame == b.frame &&
           (a.editable || a.currentText == b.currentText) && a.currentIcon.cacheKey() == b.currentIcon.cacheKey() &&
           a.iconSize == b.iconSize && a.textAlignment == b.textAlignment && a.popupRect == b.popupRect &&
           a.fontMetrics.fontDpi() == b.fontMetrics.fontDpi() && a.fontMetrics == b.fontMetrics &&
           same_palette(a, b);
}

}  // namespace

QPixmap opaque_picture(const QPixmap& picture) {
    QImage image = picture.toImage();
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        if (image.hasAlphaChannel()) image.convertTo(QImage::Format_ARGB32_Premultiplied);
        else return picture;
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(row, row + image.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; })) return {};
    }
    // An opaque premultiplied pixel is its colour with alpha 255, which is
    // how RGB32 holds it: the same bytes, read without alpha.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    // As it is, not in the screen's format (a 16-bit screen's would lose
    // bits of each colour).
    QPixmap opaque = QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
    opaque.setDevicePixelRatio(picture.devicePixelRatio());
    return opaque;
}

Backdrop::Backdrop(QWidget* control) : control_(control) {
    control->setAttribute(Qt::WA_OpaquePaintEvent);
    control->installEventFilter(this);
}

bool Backdrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) {
        Watch(watched, event);
        return false;
    }
    switch (event->type()) {
    // Elsewhere, other parts of the ancestors lie beneath.
    case QEvent::Move:
    case QEvent::Resize:
    // A new palette or style changes what lies beneath too; the ancestors
    // repaint then, which also drops the pictures, but not always first.
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        Drop();
        Placed();
        break;
    case QEvent::Show:
        Placed();
        break;
    default:
        break;
    }
    return false;
}

bool Backdrop::OnWholePixels() const {
    const qreal ratio = control_->devicePixelRatioF();
    const QPointF corner = QPointF(control_->mapTo(control_->window(), QPoint(0, 0))) * ratio;
    return corner.x() == std::floor(corner.x()) && corner.y() == std::floor(corner.y());
}

const QPixmap& Backdrop::Beneath() {
    const qreal ratio = control_->devicePixelRatioF();
    if (!beneath_.isNull() && beneath_.devicePixelRatio() != ratio) Drop();
    if (!beneath_.isNull()) return beneath_;
    // The ancestors from the nearest one that fills its background down to
    // the parent, each painting itself where the control lies, as the
    // window paints them beneath a see-through control.
    std::vector<QWidget*> beneath;
    for (QWidget* widget = control_->parentWidget(); widget; widget = widget->parentWidget()) {
        beneath.push_back(widget);
        widget->installEventFilter(this);  // once: installing again moves it
        if (widget->isWindow() || widget->autoFillBackground()) break;
    }
    const QSize size = control_->size();
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    painting_ = true;
    {
        QPainter painter(&picture);
        for (auto it = beneath.rbegin(); it != beneath.rend(); ++it) {
            QWidget* widget = *it;
            const QRegion here(QRect(control_->mapTo(widget, QPoint(0, 0)), size));
            const bool bottom = it == beneath.rbegin();
            widget->render(&painter, QPoint(0, 0), here,
                           bottom ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        }
    }
    painting_ = false;
    beneath_ = picture;
    return beneath_;
}

QPixmap Backdrop::LookOver(const std::function<void(QPainter&)>& draw) {
    QPixmap picture = Beneath().copy();
    picture.setDevicePixelRatio(beneath_.devicePixelRatio());
    QPainter painter(&picture);
    // As a painter on the control starts.
    const QPalette& palette = control_->palette();
    painter.setFont(control_->font());
    painter.setPen(palette.color(control_->foregroundRole()));
    painter.setBackground(palette.brush(control_->backgroundRole()));
    painter.setLayoutDirection(control_->layoutDirection());
    draw(painter);
    painter.end();
    QPixmap opaque = opaque_picture(picture);
    return opaque.isNull() ? picture : opaque;
}

void Backdrop::Watch(QObject* watched, QEvent* event) {
    // Only a paint of an ancestor where the control lies can change what is
    // beneath it.
    if (event->type() == QEvent::Paint && !painting_ && !beneath_.isNull() && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const QRect here(control_->mapTo(widget, QPoint(0, 0)), control_->size());
        if (static_cast<QPaintEvent*>(event)->region().intersects(here)) Drop();
    }
}

PanelBackdrop::PanelBackdrop(QLineEdit* edit) : Backdrop(edit) {
    edit->setStyle(application_proxy_style<PanelPictureStyle>());
}

PanelBackdrop::SkipPanel::SkipPanel(const QWidget* edit) : previous(g_panel_drawn) { g_panel_drawn = edit; }
PanelBackdrop::SkipPanel::~SkipPanel() { g_panel_drawn = previous; }

bool PanelBackdrop::DrawPicture(const QStyleOptionFrame& panel) {
    if (control_->size().isEmpty()) return false;
    const QPixmap& beneath = Beneath();
    QPainter painter(control_);
    if (!OnWholePixels()) {
        painter.drawPixmap(0, 0, beneath);
        return false;
    }
    if (picture_.isNull() || !same_panel(panel, made_for_)) {
        // The panel as the style draws it in a paint of the edit.
        picture_ = LookOver([&](QPainter& over) {
            control_->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &over, control_);
        });
        made_for_ = panel;
    }
    painter.drawPixmap(0, 0, picture_);
    return true;
}

ComboBackdrop::ComboBackdrop(QComboBox* combo) : Backdrop(combo) {}

bool ComboBackdrop::Pictured() const {
    // A picture serves where its pixels fall where the style's would, and
    // where the text does not take the picture's resolution for the
    // screen's (a size in points).
    return OnWholePixels() && (static_cast<const QComboBox*>(control_)->isEditable() || control_->font().pixelSize() > 0);
}

void ComboBackdrop::Placed() {
    // Elsewhere the box is not opaque: Qt paints what lies beneath it, and
    // the box over it, as for any widget.
    control_->setAttribute(Qt::WA_OpaquePaintEvent, Pictured());
}

bool ComboBackdrop::Paint(const QStyleOptionComboBox& option) {
    if (control_->size().isEmpty()) return false;
    // Where the box lies on the device's pixels changes without a move
    // when the window goes to a screen of another pixel ratio.
    const bool pictured = Pictured();
    if (control_->testAttribute(Qt::WA_OpaquePaintEvent) != pictured) {
        control_->setAttribute(Qt::WA_OpaquePaintEvent, pictured);
        if (!pictured) {
            // Nothing was painted beneath this time: the picture of what
            // lies there stands in, and the ancestors paint there again
            // for the next frame.
            QPainter(control_).drawPixmap(0, 0, Beneath());
            if (QWidget* parent = control_->parentWidget()) parent->update(control_->geometry());
        }
        // Else Qt painted beneath this time, as for a see-through box.
        return false;
    }
    if (!pictured) return false;
    QPainter painter(control_);
    if (picture_.isNull() || !same_combo(option, made_for_)) {
        auto* combo = static_cast<QComboBox*>(control_);
        picture_ = LookOver([&](QPainter& over) {
            // As QComboBox paints itself: the frame and arrow, then the
            // entry's icon and text, or the placeholder where no entry is.
            over.setRenderHint(QPainter::SmoothPixmapTransform);
            over.setPen(combo->palette().color(QPalette::Text));
            QStyleOptionComboBox drawn = option;
            combo->style()->drawComplexControl(QStyle::CC_ComboBox, &drawn, &over, combo);
            if (combo->currentIndex() < 0 && !combo->placeholderText().isEmpty()) {
                drawn.palette.setBrush(QPalette::ButtonText, drawn.palette.placeholderText());
                drawn.currentText = combo->placeholderText();
            }
            combo->style()->drawControl(QStyle::CE_ComboBoxLabel, &drawn, &over, combo);
        });
        made_for_ = option;
    }
    painter.drawPixmap(0, 0, picture_);
    return true;
}

}  // namespace gestavo
