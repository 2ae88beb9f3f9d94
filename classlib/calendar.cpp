// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/calendar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAccessible>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "classlib/deliver.h"
#include "classlib/errors.h"
#include "engine/date_format.h"

namespace gestavo {

TCalendar::TCalendar(QWidget* parent) : QFrame(parent), TControl(this), date_(today()) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);
    // The frame and the cells cover every pixel: nothing beneath is
    // painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    RaiseChange(OnChange);
}

void TCalendar::SetStartOfWeek(int start) {
    start_of_week_ = std::clamp(start, 0, kDaysInWeek - 1);
    Relayout();
}

int TCalendar::MonthOffset() const {
    // The number the first week cell (row 1, column 0) would show.
    // day_of_week counts Sunday as 1 while StartOfWeek counts it as 0, so k
    // is one more than the column of the 1st, and that cell shows
    // 1 - (k - 1) = 2 - k. When the 1st falls in the last column, k wraps
    // round to 0: the cell then shows 1 - 6 = -5 rather than 2, which keeps
    // the 1st in the first week row.
    const int first = day_of_week(build_date(parts_.year, parts_.month, 1));
    const int k = (first - start_of_week_ + kDaysInWeek) % kDaysInWeek;
    const int offset = 2 - k;
    return offset == 2 ? -5 : offset;
}

int TCalendar::WeekdayOfColumn(int col) const { return (start_of_week_ + col) % kDaysInWeek + 1; }

namespace {

// The day a cell shows in a month laid out from offset (MonthOffset) with
// `days` days, or 0.
int day_in_layout(int offset, int days, GridCell cell) {
    if (!is_week_cell(cell)) return 0;
    const int n = offset + cell.col + kGridColumns * (cell.row - kFirstWeekRow);
    return n >= 1 && n <= days ? n : 0;
}

}  // namespace

int TCalendar::DayAt(GridCell cell) const {
    return day_in_layout(MonthOffset(), days_in_month(parts_.year, parts_.month), cell);
}

GridCell TCalendar::CellOfDay(int day) const {
    const int index = day - MonthOffset();
    return GridCell{kFirstWeekRow + index / kGridColumns, index % kGridColumns};
}

QString TCalendar::CellText(GridCell cell) const {
    if (cell.row == kHeaderRow) {
        const std::string_view name = short_day_names[static_cast<std::size_t>(WeekdayOfColumn(cell.col))];
        return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }
    const int n = DayAt(cell);
    return n ? QString::number(n) : QString();
}

void TCalendar::Relayout() {
    const GridCell before = selected_;
    selected_ = CellOfDay(parts_.day);
    InvalidateChangedCells(before);
    if (QAccessible::isActive()) {
        // Every cell may read differently now, and so does the held date.
        QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
        if (selected_ != before) AnnounceSelection();
    }
}

void TCalendar::InvalidateCell(GridCell cell) { update(CellRect(cell)); }

void TCalendar::InvalidateChangedCells(GridCell selected_before) {
    const int offset = MonthOffset();
    const int days = days_in_month(parts_.year, parts_.month);
    if (start_of_week_ != shown_start_) {
        update();  // the day names too
    } else if (offset != shown_offset_ || days != shown_days_) {
        // One rectangle round the changed cells: painting through a clip of
        // dozens of separate cells costs more than painting the lines
        // between them again.
        const Grid grid = CellRects();
        QRect changed;
        for (int row = kFirstWeekRow; row < kGridRows; ++row) {
            for (int col = 0; col < kGridColumns; ++col) {
                const GridCell cell{row, col};
                if (day_in_layout(offset, days, cell) != day_in_layout(shown_offset_, shown_days_, cell))
                    changed |= grid.Of(cell);
            }
        }
        update(changed);
    }
    if (selected_ != selected_before) {
        InvalidateCell(selected_before);
        InvalidateCell(selected_);
    }
    shown_offset_ = offset;
    shown_days_ = days;
    shown_start_ = start_of_week_;
}

void TCalendar::AnnounceSelection() {
    // Assistive technology follows the selected cell, and the focus while
    // the calendar has it.
    if (!QAccessible::isActive()) return;
    const int child = cell_index(selected_);
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(child);
    QAccessible::updateAccessibility(&selection);
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(child);
        QAccessible::updateAccessibility(&focus);
    }
}

namespace {

// The size of one cell along a client extent that holds `count` cells with
// a line between each two.
int cell_size(int client, int count) { return std::max(0, (client - (count - 1) * kGridLine) / count); }

}  // namespace

int TCalendar::ColWidth() const { return cell_size(contentsRect().width(), kGridColumns); }
int TCalendar::RowHeight() const { return cell_size(contentsRect().height(), kGridRows); }

// A cell and the line after it repeat every size + 1 pixels from the
// client's corner; CellAt reads that pitch backwards.
QRect TCalendar::CellRect(GridCell cell) const { return CellRects().Of(cell); }

TCalendar::Grid TCalendar::CellRects() const {
    const QRect client = contentsRect();
    return Grid{client.topLeft(), cell_size(client.width(), kGridColumns), cell_size(client.height(), kGridRows)};
}

QRect TCalendar::Grid::Of(GridCell cell) const {
    return QRect(corner.x() + cell.col * (w + kGridLine), corner.y() + cell.row * (h + kGridLine), w, h);
}

std::optional<GridCell> TCalendar::CellAt(QPoint point) const {
    const QRect client = contentsRect();
    const int x = point.x() - client.x();
    const int y = point.y() - client.y();
    if (x < 0 || y < 0) return std::nullopt;
    const GridCell cell{y / (RowHeight() + kGridLine), x / (ColWidth() + kGridLine)};
    if (!in_grid(cell)) return std::nullopt;
    return cell;
}

bool TCalendar::Select(GridCell cell) {
    if (DayAt(cell) == 0) return false;  // blank cells cannot be selected
    if (cell != selected_) {
        InvalidateCell(selected_);
        InvalidateCell(cell);
        selected_ = cell;
        AnnounceSelection();
    }
    return true;
}

void TCalendar::Commit() {
    SetDay(static_cast<std::int16_t>(DayAt(selected_)));
}

namespace {

// Where a rectangle of the painter's coordinates is filled, in device
// pixels: its edges mapped to the device and rounded, as the raster
// engine rounds them for a rectangle filled without antialiasing.
QRect device_rect(const QTransform& to_device, const QRect& rect) {
    const QRectF mapped = to_device.mapRect(QRectF(rect));
    const int left = qRound(mapped.left()), top = qRound(mapped.top());
    return QRect(left, top, qRound(mapped.right()) - left, qRound(mapped.bottom()) - top);
}

// The device pixels of `device` filled through a painter that maps with
// `to_device`: the rectangle given in its coordinates, whose edges map
// to whole device pixels.
void fill_device_rect(QPainter& painter, const QTransform& to_device, const QRect& device, const QColor& colour) {
    painter.fillRect(to_device.inverted().mapRect(QRectF(device)), colour);
}

int floor_half(int n) { return n >= 0 ? n / 2 : -((1 - n) / 2); }

QTextLayout* laid_out(const QString& text, const QFont& font) {
    auto* layout = new QTextLayout(text, font);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

// The ink of a laid-out line at a pixel ratio, in device pixels from the
// line's top left corner put on a whole device pixel: painted in black on
// white, as opaque as a window, the pixels that are not white. Empty for
// a text without ink.
QRect measure_ink(const QTextLayout& layout, qreal ratio) {
    const QTextLine line = layout.lineAt(0);
    // Room round the line for ink that reaches beyond its advance or its
    // height (overhangs, accents).
    const int pad = 4 + static_cast<int>(std::ceil(4 * ratio));
    const QSize size(static_cast<int>(std::ceil(std::max(line.naturalTextWidth(), line.horizontalAdvance()) * ratio)),
                     static_cast<int>(std::ceil(line.height() * ratio)));
    QImage image(size + QSize(2 * pad, 2 * pad), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    line.draw(&painter, QPointF(pad / ratio, pad / ratio));
    painter.end();
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((row[x] & 0xffffff) == 0xffffff) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return QRect();
    return QRect(left - pad, top - pad, right - left + 1, bottom - top + 1);
}

}  // namespace

int TCalendar::FocusFrameWidth(qreal ratio) {
    return std::max(1, static_cast<int>(std::floor(kFocusFrame * ratio + 1e-9)));
}

QColor TCalendar::FocusFrameColor(const QPalette& palette, const QColor& back, const QColor& fore) {
    const QColor text = palette.color(QPalette::Text);
    const double against = contrast_ratio(text, back);
    return against >= kFocusContrast || against >= contrast_ratio(fore, back) ? text : fore;
}

QFont TCalendar::CellFont(qreal ratio) const { return PrepareTexts(ratio).shown; }

const TCalendar::CellTexts& TCalendar::PrepareTexts(qreal ratio) const {
    // The font as resolved for this widget's screen: a move to a screen of
    // another resolution or pixel ratio lays the texts out anew, as a new
    // cell size does.
    CellTexts& texts = texts_;
    const QFont& font = this->font();
    const int dpi = logicalDpiY();
    const Grid grid = CellRects();
    const QSize cell(grid.w, grid.h);
    if (!texts.key.isEmpty() && dpi == texts.dpi && ratio == texts.ratio && cell == texts.cell && font == texts.font)
        return texts;
    const QString key = font.key() + u'@' + QString::number(dpi) + u'x' + QString::number(ratio) + u'/' +
                        QString::number(cell.width()) + u'x' + QString::number(cell.height());
    texts.font = font;
    texts.dpi = dpi;
    texts.ratio = ratio;
    texts.cell = cell;
    if (key == texts.key) return texts;
    // The room inside the focus frame of the narrowest and the lowest
    // cell: at a pixel ratio that is not whole a cell covers the whole
    // device pixels of its size or one more.
    const int frame = FocusFrameWidth(ratio);
    const QSize room(static_cast<int>(std::floor(cell.width() * ratio + 1e-9)) - 2 * frame,
                     static_cast<int>(std::floor(cell.height() * ratio + 1e-9)) - 2 * frame);
    const auto lay_out = [&](const QFont& shown) {
        const auto make = [&](ShapedText& text, const QString& string) {
            text.layout.reset(laid_out(string, shown));
            text.ink = measure_ink(*text.layout, ratio);
            return text.ink;
        };
        int widest = 0;
        const auto band = [&](const QRect& ink, int& top, int& bottom) {
            if (ink.isEmpty()) return;
            widest = std::max(widest, ink.width());
            top = std::min(top, ink.top());
            bottom = std::max(bottom, ink.bottom() + 1);
        };
        texts.days_top = texts.names_top = std::numeric_limits<int>::max();
        texts.days_bottom = texts.names_bottom = std::numeric_limits<int>::min();
        for (int day = 1; day < static_cast<int>(texts.days.size()); ++day)
            band(make(texts.days[static_cast<std::size_t>(day)], QString::number(day)), texts.days_top,
                 texts.days_bottom);
        for (int weekday = 1; weekday <= kDaysInWeek; ++weekday) {
            const std::string_view name = short_day_names[static_cast<std::size_t>(weekday)];
            band(make(texts.names[static_cast<std::size_t>(weekday)],
                      QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))),
                 texts.names_top, texts.names_bottom);
        }
        if (texts.days_top > texts.days_bottom) texts.days_top = texts.days_bottom = 0;
        if (texts.names_top > texts.names_bottom) texts.names_top = texts.names_bottom = 0;
        texts.shown = shown;
        return widest <= room.width() && texts.days_bottom - texts.days_top <= room.height() &&
               texts.names_bottom - texts.names_top <= room.height();
    };
    texts.key = key;
    // In a face wider or taller than the design's the texts are made as
    // much smaller as they need, in steps of a 64th of the size: a
    // smaller size never needs more room, so the sizes that fit are all
    // below those that do not.
    // The texts are left laid out in the size found.
    largest_fitting_size(font, kMinFontShare, lay_out);
    return texts;
}

const TCalendar::ShapedText* TCalendar::TextOf(GridCell cell) const {
    if (cell.row == kHeaderRow) return &texts_.names[static_cast<std::size_t>(WeekdayOfColumn(cell.col))];
    const int day = DayAt(cell);
    return day ? &texts_.days[static_cast<std::size_t>(day)] : nullptr;
}

void TCalendar::DrawCellText(QPainter& painter, const QRect& rect, GridCell cell) const {
    // The ink centred in whole device pixels: across, each text's own; up
    // and down, the band that the header's names, or the days' numbers,
    // cover together, so that each row's texts share a baseline.
    const ShapedText* text = TextOf(cell);
    if (!text || !text->layout || text->ink.isEmpty()) return;
    const QTransform to_device = painter.deviceTransform();
    const QRect device = device_rect(to_device, rect);
    const int frame = FocusFrameWidth(texts_.ratio);
    const QRect inner = device.adjusted(frame, frame, -frame, -frame);
    const bool header = cell.row == kHeaderRow;
    const int top = header ? texts_.names_top : texts_.days_top;
    const int height = (header ? texts_.names_bottom : texts_.days_bottom) - top;
    const QPoint origin(inner.left() + floor_half(inner.width() - text->ink.width()) - text->ink.left(),
                        inner.top() + floor_half(inner.height() - height) - top);
    // A text too wide or too tall even in the smallest font keeps to its
    // cell.
    const bool clip = !device.contains(text->ink.translated(origin));
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    text->layout->lineAt(0).draw(&painter, to_device.inverted().map(QPointF(origin)));
    if (clip) painter.restore();
}

namespace {

// The selected cell's focus frame: a solid line `width` device pixels
// wide along the inside of the cell's edges, so that it changes every
// pixel it covers, filled as four strips in whole device pixels that meet
// at the corners whatever the pixel ratio. The cell's text keeps inside
// it.
void draw_focus_frame(QPainter& painter, const QRect& rect, const QColor& colour, int width) {
    const QTransform to_device = painter.deviceTransform();
    const QRect cell = device_rect(to_device, rect);
    if (cell.width() <= 2 * width || cell.height() <= 2 * width) return;
    const int w = cell.width(), h = cell.height(), inner = h - 2 * width;
    for (const QRect& strip : {QRect(cell.left(), cell.top(), w, width), QRect(cell.left(), cell.bottom() + 1 - width, w, width),
                               QRect(cell.left(), cell.top() + width, width, inner),
                               QRect(cell.right() + 1 - width, cell.top() + width, width, inner)})
        fill_device_rect(painter, to_device, strip, colour);
}

}  // namespace

void TCalendar::CellPictures::Use(const PicturesMadeFor& made) {
    if (made == made_for) return;
    for (QPixmap& picture : pictures) picture = QPixmap();
    made_for = made;
}

const QPixmap& TCalendar::CellPicture(CellPictures& set, std::size_t index, GridCell cell) {
    QPixmap& picture = set.pictures[index];
    if (!picture.isNull()) return picture;
    const PicturesMadeFor& made_for = set.made_for;
    const qreal ratio = made_for.ratio;
    QPixmap made((made_for.size + QSize(kGridLine, kGridLine)) * ratio);
    made.setDevicePixelRatio(ratio);
    made.fill(QColor::fromRgba(made_for.grid));
    QPainter painter(&made);
    const QRect here(QPoint(0, 0), made_for.size);
    painter.fillRect(here, QColor::fromRgba(made_for.back));
    painter.setPen(QColor::fromRgba(made_for.fore));
    DrawCellText(painter, here, cell);
    if (made_for.frame) draw_focus_frame(painter, here, QColor::fromRgba(made_for.frame), FocusFrameWidth(ratio));
    painter.end();
    picture = made;
    return picture;
}

QColor TCalendar::GridColor(const QPalette& palette) {
    // The light standard palette's mid tone against its base and button
    // colours (1.984 and 1.726).
    static constexpr double kAgainstCells = 1.98, kAgainstHeader = 1.725;
    const QColor mid = palette.color(QPalette::Mid);
    const QColor cells = palette.color(QPalette::Base);
    const QColor header = palette.color(QPalette::Button);
    const auto stands_out = [&](const QColor& line) {
        return contrast_ratio(line, cells) >= kAgainstCells && contrast_ratio(line, header) >= kAgainstHeader;
    };
    if (stands_out(mid)) return mid;
    // Away from the cells: lighter on dark cells, darker on light ones.
    return lighten_until(mid, cells.lightnessF() < 0.5f, stands_out);
}

TCalendar::CellColours TCalendar::ColoursFor(const QPalette& pal) {
    CellColours colours{pal.color(QPalette::Base),   pal.color(QPalette::Text),
                        pal.color(QPalette::Button), pal.color(QPalette::ButtonText),
                        QColor(),                    pal.color(QPalette::HighlightedText),
                        QColor(),                    QColor()};
    // Some palettes' highlight is too light for their highlighted text;
    // it is deepened until the day reads.
    const QColor highlight = pal.color(QPalette::Highlight);
    if (highlight != legible_for_[0] || colours.selected_text != legible_for_[1]) {
        legible_ = legible_background(highlight, colours.selected_text);
        legible_for_ = {highlight, colours.selected_text};
    }
    colours.selected = legible_;
    if (hasFocus()) colours.frame = FocusFrameColor(pal, colours.selected, colours.selected_text);
    if (pal.cacheKey() != grid_for_) {
        grid_ = GridColor(pal);
        grid_for_ = pal.cacheKey();
    }
    colours.grid = grid_;
    return colours;
}

void TCalendar::paintEvent(QPaintEvent* event) {
    // A change of cells leaves the frame as it is.
    if (!contentsRect().contains(event->rect())) QFrame::paintEvent(event);
    deliver([this, event] {
        QPainter painter(this);
        // The pixel ratio of what is painted on: the screen's, or that of
        // a picture the widget is rendered into.
        const qreal ratio = painter.deviceTransform().m11();
        PrepareTexts(ratio);
        const CellColours colours = ColoursFor(palette());
        if (!PaintPictures(painter, event->region(), ratio, colours))
            PaintCells(painter, event->region(), ratio, colours);
    });
}

bool TCalendar::PaintPictures(QPainter& painter, const QRegion& region, qreal ratio, const CellColours& colours) {
    const Grid grid = CellRects();
    if (ratio != std::floor(ratio) || grid.w <= 0 || grid.h <= 0) return false;
    for (const QColor& colour : {colours.base, colours.button, colours.selected, colours.grid})
        if (colour.alpha() != 255) return false;
    const QSize size(grid.w, grid.h);
    const QString& texts = texts_.key;
    const QRgb grid_rgb = colours.grid.rgba();
    day_pictures_.Use({texts, size, colours.base.rgba(), colours.text.rgba(), ratio, 0, grid_rgb});
    header_pictures_.Use({texts, size, colours.button.rgba(), colours.button_text.rgba(), ratio, 0, grid_rgb});
    selected_pictures_.Use({texts, size, colours.selected.rgba(), colours.selected_text.rgba(), ratio,
                            colours.frame.isValid() ? colours.frame.rgba() : 0, grid_rgb});
    // Past the grid's lines the client shows its base colour.
    const QRect client = contentsRect();
    const QRect extent(client.topLeft(), QSize(kGridColumns * (grid.w + kGridLine), kGridRows * (grid.h + kGridLine)));
    for (const QRect& beyond : {QRect(QPoint(extent.right() + 1, client.top()), client.bottomRight()),
                                QRect(QPoint(client.left(), extent.bottom() + 1), client.bottomRight())})
        if (beyond.isValid() && region.intersects(beyond)) painter.fillRect(beyond, colours.base);
    const int offset = MonthOffset();
    const int days = days_in_month(parts_.year, parts_.month);
    for (int row = 0; row < kGridRows; ++row) {
        for (int col = 0; col < kGridColumns; ++col) {
            const GridCell cell{row, col};
            const QRect rect = grid.Of(cell);
            if (!region.intersects(QRect(rect.topLeft(), size + QSize(kGridLine, kGridLine)))) continue;
            CellPictures& set = row == kHeaderRow  ? header_pictures_
                                : cell == selected_ ? selected_pictures_
                                                    : day_pictures_;
            const int index = row == kHeaderRow ? WeekdayOfColumn(col) : day_in_layout(offset, days, cell);
            painter.drawPixmap(rect.topLeft(), CellPicture(set, static_cast<std::size_t>(index), cell));
        }
    }
    return true;
}

void TCalendar::PaintCells(QPainter& painter, const QRegion& region, qreal ratio, const CellColours& colours) {
    const QRect client = contentsRect();
    painter.fillRect(client, colours.base);
    const Grid grid = CellRects();
    // Grid lines: the grid's extent in the line colour, the cells over it.
    const QSize extent(kGridColumns * (grid.w + kGridLine), kGridRows * (grid.h + kGridLine));
    painter.fillRect(QRect(client.topLeft(), extent), colours.grid);
    for (int row = 0; row < kGridRows; ++row) {
        for (int col = 0; col < kGridColumns; ++col) {
            const GridCell cell{row, col};
            const QRect rect = grid.Of(cell);
            if (!region.intersects(rect)) continue;
            const bool header = row == kHeaderRow;
            const bool selected = !header && cell == selected_;
            painter.fillRect(rect, header ? colours.button : selected ? colours.selected : colours.base);
            painter.setPen(header ? colours.button_text : selected ? colours.selected_text : colours.text);
            DrawCellText(painter, rect, cell);
            if (selected && colours.frame.isValid())
                draw_focus_frame(painter, rect, colours.frame, FocusFrameWidth(ratio));
        }
    }
}

void TCalendar::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || tracking_) return;
    deliver([&] {
        const auto cell = CellAt(event->position().toPoint());
        // Only a press on a week row starts a selection.
        if (!cell || !is_week_cell(*cell)) return;
        tracking_ = true;
        set_capture_control(this);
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
    if (cell && is_week_cell(*cell)) {
        scroll_timer_.stop();
        Select(*cell);
    } else if (!scroll_timer_.isActive()) {
        scroll_timer_.start(kScrollMs, this);
    }
}

void TCalendar::ScrollToward(QPoint point) {
    // One cell toward a pointer outside the week cells, in each direction
    // in which it lies outside them.
    const QRect first = CellRect({kFirstWeekRow, 0});
    const QRect last = CellRect({kLastWeekRow, kLastColumn});
    const int dx = point.x() < first.left() ? -1 : point.x() > last.right() + kGridLine ? 1 : 0;
    const int dy = point.y() < first.top() ? -1 : point.y() > last.bottom() + kGridLine ? 1 : 0;
    Select(clamp_to_weeks({selected_.row + dy, selected_.col + dx}));
}

void TCalendar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !tracking_) return;
    deliver([&] {
        const QPoint point = event->position().toPoint();
        const auto cell = CellAt(point);
        if (cell && is_week_cell(*cell)) Select(*cell);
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
        release_capture_control(this);
    }
}

void TCalendar::CancelMode() {
    // A selection that was never committed goes back to the held day, so
    // that the grid always shows the date the calendar holds.
    CancelModeKeepSelection();
    Relayout();
}

void TCalendar::keyPressEvent(QKeyEvent* event) {
    constexpr int kPageRows = 5;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    GridCell target = selected_;
    switch (event->key()) {
    case Qt::Key_Left: --target.col; break;
    case Qt::Key_Right: ++target.col; break;
    case Qt::Key_Up: --target.row; break;
    case Qt::Key_Down: ++target.row; break;
    case Qt::Key_Home: target = ctrl ? GridCell{kFirstWeekRow, 0} : GridCell{selected_.row, 0}; break;
    case Qt::Key_End: target = ctrl ? GridCell{kLastWeekRow, kLastColumn} : GridCell{selected_.row, kLastColumn}; break;
    case Qt::Key_PageUp: target.row -= kPageRows; break;
    case Qt::Key_PageDown: target.row += kPageRows; break;
    default: QFrame::keyPressEvent(event); return;
    }
    event->accept();
    target = clamp_to_weeks(target);
    deliver([&] {
        if (Select(target)) Commit();
    });
}

// QWidget's own focus handlers repaint the whole widget; only the selected
// cell shows the focus, so only it is repainted.
void TCalendar::focusInEvent(QFocusEvent*) {
    InvalidateCell(selected_);
    AnnounceSelection();
}

void TCalendar::focusOutEvent(QFocusEvent*) {
    InvalidateCell(selected_);
}

void TCalendar::SetProperty(const std::string& name, const DefValue& value) {
    if (name == "StartOfWeek") SetStartOfWeek(as_int(value, name));
    else TControl::SetProperty(name, value);
}

bool TCalendar::SetEvent(const std::string& name, TNotifyEvent handler) {
    return BindOnChange(name, OnChange, std::move(handler));
}

}  // namespace gestavo
