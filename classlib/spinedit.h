// SPDX-License-Identifier: GPL-3.0-or-later
// A number field with a pair of arrow buttons.
//
// Value is not stored: every read converts the current text, and every
// write replaces it. OnChange is raised once for every edit of the text by
// the user, once for every arrow step, and once for every write of Value
// that changes the text.
#pragma once

#include <array>
#include <vector>

#include <QBasicTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include "classlib/backdrop.h"
#include "classlib/control.h"

namespace gestavo {

class TSpinEdit;

// The arrow pair at the right edge of a spin field. A click steps once on
// release over its arrow; holding steps after 400 ms and then every 100 ms
// while the pointer stays on the arrow.
class TSpinButton : public QWidget {
public:
    explicit TSpinButton(TSpinEdit* field);

    enum class Part { None, Up, Down };
    // Which arrow a point of the pair lies on: the upper one is half the
    // height, the lower one starts one pixel above the middle and wins the
    // row where they meet.
    Part PartAt(QPoint point) const;
    QRect PartRect(Part part) const;
    Part Pressed() const { return pressed_; }
    bool Repeating() const { return timer_.isActive(); }
    void CancelMode();

    static constexpr int kWidth = 15;
    static constexpr int kFirstRepeatMs = 400;
    static constexpr int kRepeatMs = 100;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Press(QPoint point);
    void Step(Part part);
    // Draws both arrows' buttons and their arrows.
    void DrawParts(QPainter& painter, qreal ratio);

    // What the pair's look depends on, but for which arrow is sunk.
    struct Look {
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0;
        int state = 0;  // the style option's
        const QStyle* style = nullptr;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        friend bool operator==(const Look&, const Look&) = default;
    };

    TSpinEdit* field_;
    Part pressed_ = Part::None;
    bool over_ = false;
    QBasicTimer timer_;
    QPixmap up_image_;
    QPixmap down_image_;
    qreal image_ratio_ = 0;
    QColor image_color_;
    // The pair as painted, with no arrow sunk, the upper one or the lower
    // one, kept for the look it was painted in: a paint copies it. A null
    // picture for one that is not opaque, which a copy would not paint
    // the same as the style does.
    Look pictures_for_;
    std::array<QPixmap, 3> pictures_;
    std::array<bool, 3> pictures_made_{};
};

// Opaque, as TEdit is: a new number repaints the field and its arrows, not
// what lies beneath them.
class TSpinEdit : public QLineEdit, public TControl {
public:
    explicit TSpinEdit(QWidget* parent);
    const char* ClassName() const override { return "TSpinEdit"; }

    std::int32_t Value() const;
    void SetValue(std::int32_t value);
    std::int32_t MinValue() const { return min_value_; }
    std::int32_t MaxValue() const { return max_value_; }
    std::int32_t Increment() const { return increment_; }

    std::string Text() const { return text().toStdString(); }

    // Adds or subtracts Increment, as the arrows and the Up and Down keys do.
    void StepUp();
    void StepDown();

    TSpinButton* Button() const { return button_; }

    // Where the text is drawn, and the font a text is shown in: the
    // field's font, made smaller when the text would not fit whole.
    QRect TextRect() const;
    QFont FontFor(const QString& text) const;

    TNotifyEvent OnChange;

    void SetProperty(const std::string& name, const DefValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;
    void SetBounds(int left, int top, int width, int height) override;
    void CancelMode() override { button_->CancelMode(); }

    // Whether a typed character may reach the text.
    static bool AcceptsChar(QChar c);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void FontChanged() override { FitText(); }

private:
    std::int32_t CheckValue(std::int32_t value) const;
    void PlaceButton();
    void FitText();
    // Tells assistive technology the new number.
    void ValueChanged();

    TSpinButton* button_;
    std::int32_t min_value_ = 0;
    std::int32_t max_value_ = 0;
    std::int32_t increment_ = 1;
    bool fitting_ = false;
    // The fonts last worked out for a text, the most recent first: a
    // number stepped up and back, or typed and rubbed out, is shown in
    // the font it had, without measuring it again in every size tried.
    struct Fitted {
        QString text;
        QFont base;
        int room = 0;
        int dpi = 0;
        QFont shown;
    };
    static constexpr std::size_t kFittedKept = 4;
    mutable std::vector<Fitted> fitted_;
    PanelBackdrop backdrop_;
    ShortcutOverrideAnswers step_key_overrides_;
};

}  // namespace gestavo
