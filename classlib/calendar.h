// SPDX-License-Identifier: GPL-3.0-or-later
// A month calendar: a self-painted grid of 7 columns by 7 rows, a header
// row of day names and six week rows, holding one date.
//
// Writing Year, Month or Day changes one part of the date; an impossible
// date throws EConvertError to the writer and changes nothing. After a
// successful write the month is laid out anew and OnChange runs once,
// before the write returns.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <QBasicTimer>
#include <QFrame>
#include <QPixmap>
#include <QTextLayout>

#include "classlib/control.h"
#include "engine/civil_date.h"

namespace gestavo {

// The grid, 7 columns by 7 rows: row 0 is the header of day names and
// rows 1 to 6 are the weeks, a column for each day of the week. Cells are
// named (row, column) everywhere, as Qt's table interfaces name them.
inline constexpr int kDaysInWeek = 7;
inline constexpr int kGridColumns = kDaysInWeek;
inline constexpr int kGridRows = 7;
inline constexpr int kHeaderRow = 0;
inline constexpr int kFirstWeekRow = 1;
inline constexpr int kLastWeekRow = kGridRows - 1;
inline constexpr int kLastColumn = kGridColumns - 1;
inline constexpr int kGridCells = kGridRows * kGridColumns;
// Grid lines are one pixel wide; one follows every cell, to its right and
// below it.
inline constexpr int kGridLine = 1;

struct GridCell {
    int row = kHeaderRow;
    int col = 0;
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

constexpr bool in_grid(GridCell cell) {
    return cell.row >= 0 && cell.row < kGridRows && cell.col >= 0 && cell.col < kGridColumns;
}
constexpr bool is_week_cell(GridCell cell) { return in_grid(cell) && cell.row >= kFirstWeekRow; }

// The nearest week cell: the column clamped to the grid, the row to the
// weeks. Keyboard moves and the pointer's steps go no further.
constexpr GridCell clamp_to_weeks(GridCell cell) {
    return {std::clamp(cell.row, kFirstWeekRow, kLastWeekRow), std::clamp(cell.col, 0, kLastColumn)};
}

// The cells numbered row by row, row * 7 + column: the calendar's
// accessible interface has its cells as children in this order, and
// accessibility events name a cell by its number.
constexpr int cell_index(GridCell cell) { return cell.row * kGridColumns + cell.col; }
constexpr GridCell cell_of_index(int index) { return {index / kGridColumns, index % kGridColumns}; }

class TCalendar : public QFrame, public TControl {
public:
    explicit TCalendar(QWidget* parent);
    const char* ClassName() const override { return "TCalendar"; }

    TDateTime CalendarDate() const { return date_; }
    std::int16_t Year() const;
    std::int16_t Month() const;
    std::int16_t Day() const;
    void SetYear(std::int16_t year);
    void SetMonth(std::int16_t month);
    void SetDay(std::int16_t day);

    int StartOfWeek() const { return start_of_week_; }
    void SetStartOfWeek(int start);

    // The layout of the shown month: the number that the first week cell
    // would show; cells before the 1st hold numbers below 1.
    int MonthOffset() const;
    // The weekday of a column, as day_of_week counts (1 is Sunday).
    int WeekdayOfColumn(int col) const;
    // The day shown in a week cell, or 0 for a blank cell or the header.
    int DayAt(GridCell cell) const;
    QString CellText(GridCell cell) const;
    GridCell CellOfDay(int day) const;
    GridCell Selected() const { return selected_; }

    // Geometry, in the widget's coordinates: painting, hit-testing, the
    // pointer's steps and the accessible interface all come from these.
    // Each size is (client size - 6) div 7, the client less the six lines
    // between the cells, shared out among them.
    int ColWidth() const;
    int RowHeight() const;
    QRect CellRect(GridCell cell) const;
    // The cell under a point, or nothing outside the grid. A grid line
    // belongs to the cell on its left or above it.
    std::optional<GridCell> CellAt(QPoint point) const;

    static constexpr int kScrollMs = 60;

    TNotifyEvent OnChange;

    void SetProperty(const std::string& name, const DefValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;
    void CancelMode() override;
    // The selected cell shows the focus with a frame of its own: a solid
    // line kFocusFrame pixels wide along the inside of the cell's edges
    // (at a pixel ratio, that many times the ratio, in whole device
    // pixels, rounded down), in a colour that stands out by
    // kFocusContrast : 1 or more from the cell's highlight.
    bool ShowsFocusItself() const override { return true; }
    static constexpr int kFocusFrame = 2;
    static constexpr double kFocusContrast = 3.0;
    // The frame's width in device pixels at a pixel ratio.
    static int FocusFrameWidth(qreal ratio);
    // The frame's colour: the palette's text colour, the ink of the other
    // days, where it stands out enough from the selected cell's
    // background, else the selected day's own colour.
    static QColor FocusFrameColor(const QPalette& palette, const QColor& back, const QColor& fore);

    // The font the cells' texts are painted in at a pixel ratio: the
    // widget's own, or as much smaller as the widest text or the tallest
    // needs for its ink to keep inside the cell by the focus frame's
    // width, so that no text meets a grid line or the frame, and the
    // selected day's highlight covers its number whole. Never smaller
    // than kMinFontShare of the widget's font; a text that does not fit
    // even so is clipped to its cell.
    static constexpr qreal kMinFontShare = 0.6;
    QFont CellFont(qreal ratio) const;
    QFont CellFont() const { return CellFont(devicePixelRatioF()); }

    // The colour of the grid lines in a palette: its mid tone, made lighter
    // or darker where that tone would hardly differ from the cells (as
    // in dark palettes whose mid tone is nearly their base), until the
    // lines stand out from the week and header cells as they do in the
    // light standard palette.
    static QColor GridColor(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The cells' places, worked out once for many cells.
    struct Grid {
        QPoint corner;  // of the client area
        int w = 0;
        int h = 0;
        QRect Of(GridCell cell) const;
    };
    Grid CellRects() const;

    enum class Part { Year, Month, Day };
    void WritePart(Part part, std::int16_t value);
    void Relayout();
    bool Select(GridCell cell);
    void Commit();
    void TrackTo(QPoint point);
    void ScrollToward(QPoint point);
    void CancelModeKeepSelection();
    void AnnounceSelection();
    // Repaints one cell, or the cells whose number or selection differ
    // from what the grid last showed.
    void InvalidateCell(GridCell cell);
    void InvalidateChangedCells(GridCell selected_before);
    // The texts "1" to "31" and the seven day names, each shaped once in
    // the cells' font (every paint draws them anew, and laying them out
    // is most of its cost), with where each one's ink lies: in device
    // pixels at the ratio they were made for, from the line's top left
    // corner put on a whole device pixel, where painting it puts it too,
    // so that the ink painted is the ink measured.
    struct ShapedText {
        std::unique_ptr<QTextLayout> layout;
        QRect ink;
    };
    struct CellTexts {
        QString key;
        QFont font;  // the widget's, as asked for
        int dpi = 0;
        qreal ratio = 0;
        QSize cell;
        QFont shown;  // the font the cells are painted in
        std::array<ShapedText, 32> days;
        std::array<ShapedText, kDaysInWeek + 1> names;
        // The rows of device pixels that the day numbers' ink, and the
        // day names', covers together, from the line's top.
        int days_top = 0, days_bottom = 0, names_top = 0, names_bottom = 0;
    };
    // The texts for the widget's font, resolution and cell size at a
    // pixel ratio, made anew when one of them changes.
    const CellTexts& PrepareTexts(qreal ratio) const;
    // One cell's text and its ink (nothing for a blank cell).
    const ShapedText* TextOf(GridCell cell) const;
    // Paints a cell's text with its ink centred in the part of `rect`
    // inside the focus frame; `rect` in the painter's coordinates.
    void DrawCellText(QPainter& painter, const QRect& rect, GridCell cell) const;
    // The colours a paint gives the cells, worked out once for all of them.
    struct CellColours {
        QColor base, text;            // week cells
        QColor button, button_text;   // the header
        QColor selected, selected_text, frame;  // the selected cell; frame invalid for none
        QColor grid;
    };
    CellColours ColoursFor(const QPalette& palette);
    // A cell as the grid paints it, with the grid lines to its right and
    // below it: its background, its text and for the selected cell of a
    // focused calendar the focus frame. Kept for the cell's size, colours,
    // font and pixel ratio, so that a paint copies pictures instead of
    // filling and drawing texts: one set for the week cells (0 the blank
    // cell, then days 1 to 31), one for the selected day, one for the
    // header (by day of the week). Used only where a copy gives the same
    // pixels as the painting: at a whole pixel ratio, in opaque colours.
    struct PicturesMadeFor {
        QString texts;
        QSize size;
        QRgb back = 0;
        QRgb fore = 0;
        qreal ratio = 0;
        QRgb frame = 0;  // the focus frame's colour; 0 for none
        QRgb grid = 0;
        friend bool operator==(const PicturesMadeFor&, const PicturesMadeFor&) = default;
    };
    struct CellPictures {
        std::array<QPixmap, 32> pictures;
        PicturesMadeFor made_for;
        // Drops the pictures when they were made for something else.
        void Use(const PicturesMadeFor& made_for);
    };
    const QPixmap& CellPicture(CellPictures& set, std::size_t index, GridCell cell);
    // Paints the cells in `region` from their pictures; false where the
    // pictures would not give the same pixels.
    bool PaintPictures(QPainter& painter, const QRegion& region, qreal ratio, const CellColours& colours);
    // Paints the cells in `region` one by one.
    void PaintCells(QPainter& painter, const QRegion& region, qreal ratio, const CellColours& colours);

    TDateTime date_;
    SplitDate parts_;
    int start_of_week_ = 0;
    GridCell selected_;
    bool tracking_ = false;
    QPoint pointer_;
    QBasicTimer scroll_timer_;
    // The month as the grid last showed it: the first week cell's number,
    // the days in the month, the first column's day of the week.
    int shown_offset_ = 0;
    int shown_days_ = 0;
    int shown_start_ = -1;
    mutable CellTexts texts_;
    // The selected cell's background, and the highlight and text colours
    // it was worked out from.
    QColor legible_;
    std::array<QColor, 2> legible_for_;
    // The grid lines' colour, and the palette it was worked out for.
    QColor grid_;
    qint64 grid_for_ = 0;
    CellPictures day_pictures_;
    CellPictures selected_pictures_;
    CellPictures header_pictures_;
};

}  // namespace gestavo
