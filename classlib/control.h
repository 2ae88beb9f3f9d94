// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every component: a name, bounds relative to the parent, a
// tab order, a font of its own or the parent's, and the properties and
// events a stored window definition can set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include <QColor>
#include <QFont>
#include <QKeyEvent>
#include <QPalette>
#include <QWidget>

#include "classlib/defvalue.h"

class QPainter;

namespace gestavo {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// A colour as a definition gives it: a fixed one (clBlack, clNavy, ...) or
// a system colour (clWindowText, clBtnFace, ...), which stands for a role
// of the palette and so follows the desktop's colours.
struct TColor {
    TColor() = default;
    TColor(const QColor& fixed) : rgb(fixed) {}  // NOLINT: a fixed colour is a colour
    static TColor System(QPalette::ColorRole role) {
        TColor color;
        color.role = role;
        return color;
    }

    bool IsSystem() const { return role.has_value(); }
    // The colour in a palette's group: the role's colour, or the fixed one.
    QColor Resolve(const QPalette& palette, QPalette::ColorGroup group = QPalette::Active) const;

    QColor rgb;
    std::optional<QPalette::ColorRole> role;

    friend bool operator==(const TColor&, const TColor&) = default;
};

// The colour of text that is the palette's own: each kind of background
// keeps the text colour the palette gives for it.
inline const TColor clWindowText = TColor::System(QPalette::WindowText);

// A font as a definition gives it: a face, a height in pixels (negative:
// the character height without internal leading), a colour and styles.
struct TFont {
    std::string name = "Arial";
    std::int32_t height = -13;
    TColor color = clWindowText;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    QFont to_qfont() const;
    // The size in whole points at the given pixels per inch, and back.
    std::int32_t size(int pixels_per_inch) const;
    void set_size(std::int32_t points, int pixels_per_inch);
};

class TControl : public TObject {
public:
    explicit TControl(QWidget* self) : self_(self) {}
    ~TControl() override = default;

    QWidget* widget() const { return self_; }
    virtual const char* ClassName() const = 0;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);

    int Left() const { return self_->x(); }
    int Top() const { return self_->y(); }
    int Width() const { return self_->width(); }
    int Height() const { return self_->height(); }
    virtual void SetBounds(int left, int top, int width, int height);

    // -1 when the control takes no keyboard focus.
    int TabOrder() const { return tab_order_; }
    void SetTabOrder(int order) { tab_order_ = order; }

    bool ParentFont() const { return parent_font_; }
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    // Judges an own font's colour against the palette again, as when the
    // desktop's colours have changed.
    void ApplyFontColor();

    // While a definition is read, no change event is raised.
    bool Loading() const { return loading_; }
    void BeginLoad() { loading_ = true; }
    void EndLoad();

    // Sets one property of a stored definition; throws EReadError for a
    // property this class does not have.
    virtual void SetProperty(const std::string& name, const DefValue& value);
    // Binds one event entry; false when this class has no such event.
    virtual bool SetEvent(const std::string& name, TNotifyEvent handler);

    // Scales edges (and an own font) by numerator / denominator.
    virtual void ChangeScale(int numerator, int denominator);

    // Whether a tab order makes this control a keyboard stop; containers
    // and captions never are.
    virtual bool TakesFocus() const { return true; }
    // Whether the control shows the keyboard focus within itself; every
    // other keyboard stop gets a focus ring from its parent.
    virtual bool ShowsFocusItself() const { return false; }

    // Stops whatever the mouse capture started (repeat timers, dragging).
    virtual void CancelMode() {}

protected:
    // Binds an OnChange entry to `slot`; false for any other event.
    static bool BindOnChange(const std::string& name, TNotifyEvent& slot, TNotifyEvent handler);
    // The one way a component raises its change event: `handler` runs,
    // with this control as the sender, unless a definition is being read.
    void RaiseChange(const TNotifyEvent& handler);
    virtual void Loaded() {}
    virtual void FontChanged() {}
    [[noreturn]] void UnknownProperty(const std::string& name) const;

private:
    QWidget* self_;
    std::string name_;
    int tab_order_ = -1;
    bool parent_font_ = true;
    bool loading_ = false;
    bool font_pending_ = false;
    TFont font_;
};

// Multiplies by numerator / denominator with a 64-bit product, rounding
// half away from zero, as edges and fonts are scaled; -1 when the
// denominator is 0 or the result leaves the 32-bit range.
std::int32_t mul_div(std::int32_t value, std::int32_t numerator, std::int32_t denominator) noexcept;

// Applies TFont's face, size and colour to a widget.
void apply_font(QWidget* widget, const TFont& font);

// Gives a widget's text the font's colour, on every background the widget
// draws text on (window, base, button), where that colour reads at least
// kMinContrast : 1 against the palette's background; elsewhere the text
// keeps the palette's colour. The palette's own text colour sets nothing.
void apply_font_color(QWidget* widget, const TColor& color);

// The WCAG 2 contrast ratio of two colours, 1 to 21, and the least that
// text must reach against its background.
double contrast_ratio(const QColor& a, const QColor& b);
// y^2.4 for y from 0 to 1, the power of the sRGB curve that the ratio
// takes each colour channel through: std::pow(y, 2.4) or a neighbour of
// it, worked out without libm.
double srgb_power(double y);
inline constexpr double kMinContrast = 4.5;

// A background for text in `ink` that is `back`, darker or lighter as the
// ink asks, until the two reach kMinContrast with room to spare (the edges
// of smoothed letters are lighter than their ink); `back` itself when they
// already do.
QColor legible_background(const QColor& back, const QColor& ink);

// `colour` made lighter (or darker) in steps of a hundredth of its
// lightness, its hue and saturation kept, until `enough` holds or it is
// white (or black).
QColor lighten_until(const QColor& colour, bool lighter, const std::function<bool(const QColor&)>& enough);

// The largest size of `font`, no larger than its own and no smaller than
// `min_share` of it, at which `text` advances at most `room` pixels, plus
// `extra` pixels (a cursor); `font` itself when the text fits as it is.
QFont fit_font(const QFont& font, const QString& text, qreal room, qreal extra = 0, qreal min_share = 0.6);

// The largest size of `font`, to a 64th of its size, no larger than its own
// and no smaller than `min_share` of it, at which `fits` holds: `font`
// itself when it fits as it is. Sizes that fit must all lie below those
// that do not (a smaller size never needs more room). When not even the
// smallest fits, that smallest size and false. The last size `fits` is
// asked about is the one given back, so that what it worked out last
// belongs to the answer.
struct FittedFont {
    QFont font;
    bool fits = false;
};
FittedFont largest_fitting_size(const QFont& font, qreal min_share, const std::function<bool(const QFont&)>& fits);

// The keyboard focus, seen: a ring kFocusRingWidth pixels wide just
// outside the edges of the control that holds it (or holds the widget
// that does, such as a drop-down list's edit field), painted by the
// control's parent over its own background, in the palette's highlight
// made as much deeper or lighter as it needs to stand out from that
// background. Style and palette alone leave some controls' focus hard to
// see, or unseen: a read-only edit shows no cursor, and a list without an
// edit field changes a few pixels by little.
inline constexpr int kFocusRingWidth = 2;
// The child of `parent` that has a focus ring now, if any: none while the
// window is inactive.
QWidget* focus_ring_owner(const QWidget* parent);
// Where the ring round `control` lies, in its parent's coordinates.
QRect focus_ring_rect(const QWidget* control);
// Paints the ring, if any of `parent`'s children has one, over what the
// parent has painted. Every container that holds keyboard stops calls it
// at the end of its paint event.
void paint_focus_ring(QWidget* parent, QPainter& painter);
// Repaints the rings of the parents of `widget`, up to its window, where
// they are no longer where they were painted: called as `widget` gains or
// loses the keyboard focus, moves, changes size, shows or hides.
void update_focus_ring(QWidget* widget);

// A line edit shows its text cursor again, steady, and restarts its
// blinking when a key it took is released. A field that handles a key
// itself when it is pressed (a step of its number, another entry) calls
// this then, so that the cursor goes into the repaint of the key's change
// and its release repaints nothing: a second repaint of the same pixels
// costs another copy of the window to the display and a round trip to it.
// The field then leaves the release of that key (a spontaneous event) to
// QWidget rather than to the line edit.
void show_cursor_now(QWidget* line_edit, const QKeyEvent& press);

// What a line edit answers to the shortcut override of a key, kept per key.
// Before every key press Qt asks the focused widget whether it takes the
// key itself; a line edit answers by matching the key against some twenty
// of the platform's standard key sequences, which costs more than the
// step the key then makes. The answer depends only on the key, its
// modifiers and text, whether the edit is read-only, and the platform's
// key bindings, which stay for the process's life: it is asked once for
// each and given from the record after.
class ShortcutOverrideAnswers {
public:
    // The result of the event, from the record or from `ask` (the line
    // edit's own handling), which also leaves the event accepted or not.
    template <class Ask>
    bool Answer(QKeyEvent* event, bool read_only, Ask&& ask) {
        const Asked asked{event->keyCombination(), event->text(), read_only, event->isAccepted()};
        for (const Entry& entry : entries_) {
            if (entry.asked == asked) {
                event->setAccepted(entry.accepted);
                return entry.result;
            }
        }
        const bool result = ask();
        // A few keys at most: those that arrive again and again.
        if (entries_.size() < kMaxEntries) entries_.push_back({asked, event->isAccepted(), result});
        return result;
    }

private:
    struct Asked {
        QKeyCombination key;
        QString text;
        bool read_only = false;
        bool accepted_before = false;
        friend bool operator==(const Asked&, const Asked&) = default;
    };
    struct Entry {
        Asked asked;
        bool accepted = false;
        bool result = false;
    };
    static constexpr std::size_t kMaxEntries = 8;
    std::vector<Entry> entries_;
};

// The control that holds the mouse capture, if any: whatever shows an
// error box sends it cancel mode first. A new holder cancels the mode of
// the one before; releasing with nullptr lets go whoever holds it.
TControl* capture_control();
void set_capture_control(TControl* control);
void release_capture_control(TControl* control);

// A colour name of a definition (clBlack, clWindow, ...); throws EReadError.
TColor color_from_name(const std::string& name, const std::string& property);

}  // namespace gestavo
