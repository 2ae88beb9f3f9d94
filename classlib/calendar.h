// A month calendar: a self-painted grid of 7 columns by 7 rows, a header
// row of day names and six week rows, holding one date.
//
// Writing Year, Month or Day changes one part of the date; an impossible
// date throws EConvertError to the writer and changes nothing. After a
// successful write the month is laid out anew and OnChange runs once,
// before the write returns.
#pragma once

#include <cstdint>
#include <optional>

#include <QBasicTimer>
#include <QFrame>

#include "classlib/control.h"
#include "engine/civil_date.h"

namespace gestavo {

struct GridCell {
    int col = 0;  // 0 to 6
    int row = 0;  // 0 is the header, 1 to 6 are weeks
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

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

    // The layout of the shown month.
    int MonthOffset() const;
    // The day shown in a week cell, or 0 for a blank cell or the header.
    int DayAt(GridCell cell) const;
    QString CellText(GridCell cell) const;
    GridCell CellOfDay(int day) const;
    GridCell Selected() const { return selected_; }

    // Geometry, in the widget's coordinates; painting and hit-testing both
    // come from these.
    int ColWidth() const;
    int RowHeight() const;
    QRect CellRect(GridCell cell) const;
    std::optional<GridCell> CellAt(QPoint point) const;

    static constexpr int kScrollMs = 60;

    TNotifyEvent OnChange;

    void SetProperty(const std::string& name, const DefValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;
    void CancelMode() override;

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
    enum class Part { Year, Month, Day };
    void WritePart(Part part, std::int16_t value);
    void Relayout();
    bool Select(GridCell cell);
    void Commit();
    void TrackTo(QPoint point);
    void ScrollToward(QPoint point);
    void Change();
    void CancelModeKeepSelection();
    void AnnounceSelection();

    TDateTime date_;
    SplitDate parts_;
    int start_of_week_ = 0;
    GridCell selected_;
    bool tracking_ = false;
    QPoint pointer_;
    QBasicTimer scroll_timer_;
};

}  // namespace gestavo
