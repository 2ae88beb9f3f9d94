#include "classlib/calendar.h"

#include <algorithm>

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "classlib/application.h"
#include "classlib/errors.h"
#include "engine/date_format.h"

namespace gestavo {

TCalendar::TCalendar(QWidget* parent) : QFrame(parent), TControl(this), date_(today()) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);
    parts_ = split_date(date_);
    Relayout();
}

std::int16_t TCalendar::Year() const { return static_cast<std::int16_t>(parts_.year); }
std::int16_t TCalendar::Month() const { return static_cast<std::int16_t>(parts_.month); }
std::int16_t TCalendar::Day() const { return static_cast<std::int16_t>(parts_.day); }

void TCalendar::SetYear(std::int16_t year) { WritePart(Part::Year, year); }
void TCalendar::SetMonth(std::int16_t month) { WritePart(Part::Month, month); }
void TCalendar::SetDay(std::int16_t day) { WritePart(Part::Day, day); }

void TCalendar::WritePart(Part part, std::int16_t value) {
    // The order of the tests matters: ignored values raise nothing, not
    // even an error, and only a real change can fail.
    if (value <= 0) return;
    if (part == Part::Month && value > 12) return;
    if (part == Part::Day && value > days_in_month(parts_.year, parts_.month)) return;
    SplitDate next = parts_;
    std::uint16_t& slot = part == Part::Year ? next.year : part == Part::Month ? next.month : next.day;
    if (slot == static_cast<std::uint16_t>(value)) return;
    slot = static_cast<std::uint16_t>(value);
    const TDateTime date = build_date(next.year, next.month, next.day);  // may throw; nothing changed yet
    date_ = date;
    parts_ = next;
    Relayout();
    Change();
}

void TCalendar::SetStartOfWeek(int start) {
    start_of_week_ = std::clamp(start, 0, 6);
    Relayout();
}

void TCalendar::Change() {
    if (!Loading() && OnChange) OnChange(this);
}

int TCalendar::MonthOffset() const {
    const int first = day_of_week(build_date(parts_.year, parts_.month, 1));
    const int k = (first - start_of_week_ + 7) % 7;
    const int offset = 2 - k;
    return offset == 2 ? -5 : offset;
}

int TCalendar::DayAt(GridCell cell) const {
    if (cell.row < 1 || cell.row > 6 || cell.col < 0 || cell.col > 6) return 0;
    const int n = MonthOffset() + cell.col + 7 * (cell.row - 1);
    return n >= 1 && n <= days_in_month(parts_.year, parts_.month) ? n : 0;
}

GridCell TCalendar::CellOfDay(int day) const {
    const int index = day - MonthOffset();
    return GridCell{index % 7, index / 7 + 1};
}

QString TCalendar::CellText(GridCell cell) const {
    if (cell.row == 0) {
        const std::string_view name = short_day_names[static_cast<std::size_t>((start_of_week_ + cell.col) % 7 + 1)];
        return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }
    const int n = DayAt(cell);
    return n ? QString::number(n) : QString();
}

void TCalendar::Relayout() {
    const GridCell before = selected_;
    selected_ = CellOfDay(parts_.day);
    update();
    if (QAccessible::isActive()) {
        // Every cell may read differently now, and so does the held date.
        QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
        if (selected_ != before) AnnounceSelection();
    }
}

void TCalendar::AnnounceSelection() {
    // Assistive technology follows the selected cell, and the focus while
    // the calendar has it; the accessible interface numbers its cells
    // row * 7 + column.
    if (!QAccessible::isActive()) return;
    const int child = selected_.row * 7 + selected_.col;
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(child);
    QAccessible::updateAccessibility(&selection);
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(child);
        QAccessible::updateAccessibility(&focus);
    }
}

int TCalendar::ColWidth() const { return std::max(0, (contentsRect().width() - 6) / 7); }
int TCalendar::RowHeight() const { return std::max(0, (contentsRect().height() - 6) / 7); }

QRect TCalendar::CellRect(GridCell cell) const {
    const QRect client = contentsRect();
    const int w = ColWidth();
    const int h = RowHeight();
    return QRect(client.x() + cell.col * (w + 1), client.y() + cell.row * (h + 1), w, h);
}

std::optional<GridCell> TCalendar::CellAt(QPoint point) const {
    const QRect client = contentsRect();
    const int x = point.x() - client.x();
    const int y = point.y() - client.y();
    if (x < 0 || y < 0) return std::nullopt;
    // A grid line belongs to the cell on its left or above it.
    const int col = x / (ColWidth() + 1);
    const int row = y / (RowHeight() + 1);
    if (col > 6 || row > 6) return std::nullopt;
    return GridCell{col, row};
}

bool TCalendar::Select(GridCell cell) {
    if (DayAt(cell) == 0) return false;  // blank cells cannot be selected
    if (cell != selected_) {
        selected_ = cell;
        update();
        AnnounceSelection();
    }
    return true;
}

void TCalendar::Commit() {
    SetDay(static_cast<std::int16_t>(DayAt(selected_)));
}

void TCalendar::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    deliver([this] {
        QPainter painter(this);
        const QPalette& pal = palette();
        const QRect client = contentsRect();
        painter.fillRect(client, pal.color(QPalette::Base));
        const int w = ColWidth();
        const int h = RowHeight();
        // Grid lines: the grid's extent in the line colour, the cells over it.
        painter.fillRect(QRect(client.topLeft(), QSize(7 * (w + 1), 7 * (h + 1))), pal.color(QPalette::Mid));
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 7; ++col) {
                const GridCell cell{col, row};
                const QRect rect = CellRect(cell);
                const bool selected = row > 0 && cell == selected_;
                QColor back = row == 0 ? pal.color(QPalette::Button) : pal.color(QPalette::Base);
                QColor fore = row == 0 ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Text);
                if (selected) {
                    back = pal.color(QPalette::Highlight);
                    fore = pal.color(QPalette::HighlightedText);
                }
                painter.fillRect(rect, back);
                painter.setPen(fore);
                painter.drawText(rect, Qt::AlignCenter, CellText(cell));
                if (selected && hasFocus()) {
                    QStyleOptionFocusRect option;
                    option.initFrom(this);
                    option.rect = rect;
                    option.backgroundColor = back;
                    QPen pen(fore, 1, Qt::DotLine);
                    pen.setCosmetic(true);
                    painter.setPen(pen);
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
                }
            }
        }
    });
}

void TCalendar::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || tracking_) return;
    deliver([&] {
        const auto cell = CellAt(event->position().toPoint());
        // Only a press on a week row starts a selection.
        if (!cell || cell->row < 1) return;
        tracking_ = true;
        Application->SetCapture(this);
        Select(*cell);
    });
}

void TCalendar::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click selects and commits nothing.
    event->accept();
}

void TCalendar::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!tracking_) return;
    deliver([&] { TrackTo(event->position().toPoint()); });
}

void TCalendar::TrackTo(QPoint point) {
    pointer_ = point;
    const auto cell = CellAt(point);
    if (cell && cell->row >= 1) {
        scroll_timer_.stop();
        Select(*cell);
    } else if (!scroll_timer_.isActive()) {
        scroll_timer_.start(kScrollMs, this);
    }
}

void TCalendar::ScrollToward(QPoint point) {
    // One cell toward a pointer outside the week cells, in each direction
    // in which it lies outside them.
    const QRect first = CellRect({0, 1});
    const QRect last = CellRect({6, 6});
    const int dx = point.x() < first.left() ? -1 : point.x() > last.right() + 1 ? 1 : 0;
    const int dy = point.y() < first.top() ? -1 : point.y() > last.bottom() + 1 ? 1 : 0;
    const GridCell target{std::clamp(selected_.col + dx, 0, 6), std::clamp(selected_.row + dy, 1, 6)};
    Select(target);
}

void TCalendar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !tracking_) return;
    deliver([&] {
        const QPoint point = event->position().toPoint();
        const auto cell = CellAt(point);
        if (cell && cell->row >= 1) Select(*cell);
        CancelModeKeepSelection();
        Commit();
    });
}

void TCalendar::timerEvent(QTimerEvent* event) {
    if (event->timerId() != scroll_timer_.timerId()) return QFrame::timerEvent(event);
    deliver([this] { ScrollToward(pointer_); });
}

void TCalendar::CancelModeKeepSelection() {
    scroll_timer_.stop();
    if (tracking_) {
        tracking_ = false;
        if (Application) Application->ReleaseCapture(this);
    }
}

void TCalendar::CancelMode() {
    // A selection that was never committed goes back to the held day, so
    // that the grid always shows the date the calendar holds.
    CancelModeKeepSelection();
    Relayout();
}

void TCalendar::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    GridCell target = selected_;
    switch (event->key()) {
    case Qt::Key_Left: --target.col; break;
    case Qt::Key_Right: ++target.col; break;
    case Qt::Key_Up: --target.row; break;
    case Qt::Key_Down: ++target.row; break;
    case Qt::Key_Home: target = ctrl ? GridCell{0, 1} : GridCell{0, selected_.row}; break;
    case Qt::Key_End: target = ctrl ? GridCell{6, 6} : GridCell{6, selected_.row}; break;
    case Qt::Key_PageUp: target.row -= 5; break;
    case Qt::Key_PageDown: target.row += 5; break;
    default: QFrame::keyPressEvent(event); return;
    }
    event->accept();
    target.col = std::clamp(target.col, 0, 6);
    target.row = std::clamp(target.row, 1, 6);
    deliver([&] {
        if (Select(target)) Commit();
    });
}

void TCalendar::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    update();
    AnnounceSelection();
}

void TCalendar::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update();
}

void TCalendar::SetProperty(const std::string& name, const DefValue& value) {
    if (name == "StartOfWeek") SetStartOfWeek(as_int(value, name));
    else TControl::SetProperty(name, value);
}

bool TCalendar::SetEvent(const std::string& name, TNotifyEvent handler) {
    return BindOnChange(name, OnChange, std::move(handler));
}

}  // namespace gestavo
