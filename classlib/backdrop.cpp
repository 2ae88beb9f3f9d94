// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/backdrop.h"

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

bool same_panel(const QStyleOptionFrame& a, const QStyleOptionFrame& b) {
    return a.state == b.state && a.rect == b.rect && a.direction == b.direction && a.lineWidth == b.lineWidth &&
           a.midLineWidth == b.midLineWidth && a.features == b.features && a.frameShape == b.frameShape &&
           a.palette.currentColorGroup() == b.palette.currentColorGroup() &&
           (a.palette.cacheKey() == b.palette.cacheKey() || a.palette == b.palette);
}

}  // namespace

PanelBackdrop::PanelBackdrop(QLineEdit* edit) : edit_(edit) {
    edit->setAttribute(Qt::WA_OpaquePaintEvent);
    edit->setStyle(application_proxy_style<PanelPictureStyle>());
    edit->installEventFilter(this);
}

bool PanelBackdrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_) {
        Watch(watched, event);
        return false;
    }
    switch (event->type()) {
    // Elsewhere, other parts of the ancestors lie beneath.
    case QEvent::Move:
    case QEvent::Resize:
    // A new palette or style changes what lies beneath too; the ancestors
    // repaint then, which also drops the picture, but not always first.
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        Drop();
        break;
    default:
        break;
    }
    return false;
}

PanelBackdrop::SkipPanel::SkipPanel(const QWidget* edit) : previous(g_panel_drawn) { g_panel_drawn = edit; }
PanelBackdrop::SkipPanel::~SkipPanel() { g_panel_drawn = previous; }

bool PanelBackdrop::DrawPicture(const QStyleOptionFrame& panel) {
    if (edit_->size().isEmpty()) return false;
    const qreal ratio = edit_->devicePixelRatioF();
    if (ratio != ratio_) Drop();
    const QPointF corner = QPointF(edit_->mapTo(edit_->window(), QPoint(0, 0))) * ratio;
    const bool whole = corner.x() == std::floor(corner.x()) && corner.y() == std::floor(corner.y());
    QPainter painter(edit_);
    if (!whole) {
        painter.drawPixmap(0, 0, Beneath());
        return false;
    }
    if (picture_.isNull() || !same_panel(panel, made_for_)) Make(panel);
    painter.drawPixmap(0, 0, picture_);
    return true;
}

const QPixmap& PanelBackdrop::Beneath() {
    if (!beneath_.isNull()) return beneath_;
    // The ancestors from the nearest one that fills its background down to
    // the parent, each painting itself where the edit lies, as the window
    // paints them beneath a see-through edit.
    std::vector<QWidget*> beneath;
    for (QWidget* widget = edit_->parentWidget(); widget; widget = widget->parentWidget()) {
        beneath.push_back(widget);
        widget->installEventFilter(this);  // once: installing again moves it
        if (widget->isWindow() || widget->autoFillBackground()) break;
    }
    const qreal ratio = edit_->devicePixelRatioF();
    const QSize size = edit_->size();
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    painting_ = true;
    {
        QPainter painter(&picture);
        for (auto it = beneath.rbegin(); it != beneath.rend(); ++it) {
            QWidget* widget = *it;
            const QRegion here(QRect(edit_->mapTo(widget, QPoint(0, 0)), size));
            const bool bottom = it == beneath.rbegin();
            widget->render(&painter, QPoint(0, 0), here,
                           bottom ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        }
    }
    painting_ = false;
    beneath_ = picture;
    return beneath_;
}

void PanelBackdrop::Make(const QStyleOptionFrame& panel) {
    QPixmap picture = Beneath().copy();
    picture.setDevicePixelRatio(beneath_.devicePixelRatio());
    {
        QPainter painter(&picture);
        // The panel as the style draws it in a paint of the edit, with the
        // painter set up as a painter on the edit starts.
        const QPalette& palette = edit_->palette();
        painter.setFont(edit_->font());
        painter.setPen(palette.color(edit_->foregroundRole()));
        painter.setBackground(palette.brush(edit_->backgroundRole()));
        painter.setLayoutDirection(edit_->layoutDirection());
        edit_->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, edit_);
    }
    picture_ = picture;
    made_for_ = panel;
    ratio_ = beneath_.devicePixelRatio();
}

void PanelBackdrop::Watch(QObject* watched, QEvent* event) {
    // Only a paint of an ancestor where the edit lies can change what is
    // beneath it.
    if (event->type() == QEvent::Paint && !painting_ && !beneath_.isNull() && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const QRect here(edit_->mapTo(widget, QPoint(0, 0)), edit_->size());
        if (static_cast<QPaintEvent*>(event)->region().intersects(here)) Drop();
    }
}

}  // namespace gestavo
