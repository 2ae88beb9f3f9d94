// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/control.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QSet>
#include <QVariant>

#include "classlib/errors.h"
#include "classlib/fontmatch.h"
#include "classlib/screen.h"

namespace gestavo {

std::int32_t mul_div(std::int32_t value, std::int32_t numerator, std::int32_t denominator) noexcept {
    if (denominator == 0) return -1;
    std::int64_t product = std::int64_t{value} * numerator;
    const std::int64_t d = denominator;
    const bool negative = (product < 0) != (d < 0);
    std::int64_t p = product < 0 ? -product : product;
    const std::int64_t q = d < 0 ? -d : d;
    std::int64_t result = (p + q / 2) / q;
    if (negative) result = -result;
    if (result > std::numeric_limits<std::int32_t>::max() || result < std::numeric_limits<std::int32_t>::min()) return -1;
    return static_cast<std::int32_t>(result);
}

QColor TColor::Resolve(const QPalette& palette, QPalette::ColorGroup group) const {
    return role ? palette.color(group, *role) : rgb;
}

namespace {

// The faces the window definitions name, each with the faces of the same
// metrics that stand in for it where it is not installed. Fontconfig's own
// rules already match Arial and Times New Roman to Liberation's faces; a
// bitmap face of old such as MS Sans Serif it leaves to its default, whose
// letters are wider. Qt asks these only for a face it cannot find, so an
// installed face, or one the user's configuration provides, still wins.
void install_font_substitutes() {
    static const bool installed = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                    QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
        return true;
    }();
    (void)installed;
}

// The family a font is asked for by: for a face that is not installed, the
// installed one that Qt would take for it. That is its first installed
// substitute, else the face that fontconfig matches best to it. Qt would
// find the same, but only after it has had fontconfig sort every installed
// face by its likeness to the missing one (for a face with substitutes
// twice, and the answer unused), which is most of the cost of the first
// text drawn in such a font; fontconfig's best match was asked ahead, while
// Qt started.
QString family_to_ask(const QString& name) {
    static const QSet<QString> installed = [] {
        QSet<QString> folded;
        for (const QString& family : QFontDatabase::families()) folded.insert(family.toCaseFolded());
        return folded;
    }();
    // A family with its foundry ("Arial [Monotype]") is left to Qt to parse.
    if (name.isEmpty() || name.contains(u'[') || installed.contains(name.toCaseFolded())) return name;
    for (const QString& substitute : QFont::substitutes(name))
        if (installed.contains(substitute.toCaseFolded())) return substitute;
    // Else the face fontconfig matches best to it, as Qt would take it.
    if (const std::optional<std::string> match = best_installed_match(name.toStdString())) {
        const QString family = QString::fromStdString(*match);
        if (installed.contains(family.toCaseFolded())) return family;
    }
    return name;
}

}  // namespace

QFont TFont::to_qfont() const {
    install_font_substitutes();
    QFont f(family_to_ask(QString::fromStdString(name)));
    // Qt takes the size as the em height in pixels, which is what a
    // negative height means here; a positive height includes the internal
    // leading, which Qt cannot take directly, so it counts as an em height.
    f.setPixelSize(std::clamp(height < 0 ? -std::int64_t{height} : std::int64_t{height}, std::int64_t{1},
                              std::int64_t{kMaxCoordinate}));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

std::int32_t TFont::size(int pixels_per_inch) const {
    return -mul_div(height, 72, pixels_per_inch);
}

void TFont::set_size(std::int32_t points, int pixels_per_inch) {
    height = -mul_div(points, pixels_per_inch, 72);
}

void apply_font(QWidget* widget, const TFont& font) {
    widget->setFont(font.to_qfont());
    apply_font_color(widget, font.color);
}

void apply_font_color(QWidget* widget, const TColor& color) {
    // A palette with no role of its own: whatever is not set below comes
    // from the parent and the desktop, and follows them when they change.
    QPalette own;
    if (color != clWindowText) {
        // The backgrounds are never the widget's own, so its palette gives
        // the ones it is drawn on; a system colour is the desktop's.
        const QPalette& drawn = widget->palette();
        const QPalette desktop = QApplication::palette(widget);
        static constexpr std::pair<QPalette::ColorRole, QPalette::ColorRole> kTextOn[] = {
            {QPalette::WindowText, QPalette::Window},
            {QPalette::Text, QPalette::Base},
            {QPalette::ButtonText, QPalette::Button},
        };
        // Disabled text keeps the palette's colour, which is meant to read
        // as disabled.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QColor ink = color.Resolve(desktop, group);
            for (const auto& [text, back] : kTextOn)
                if (contrast_ratio(ink, drawn.color(group, back)) >= kMinContrast) own.setColor(group, text, ink);
        }
    }
    widget->setPalette(own);
}

double srgb_power(double y) {
    if (!(y > 0)) return 0;
    // y^2.4 = y^2 * (y^2)^(1/5). Libm's pow would serve, but a start's few
    // calls of it read about a quarter of a megabyte of libm's code and
    // tables into the program's memory. The root takes Newton's steps
    // instead, in extended precision, from above: the steps fall towards
    // the root and stop where they no longer fall.
    const long double square = static_cast<long double>(y) * y;
    long double root = std::max<long double>(1, square);
    for (int step = 0; step < 200; ++step) {
        const long double fourth = (root * root) * (root * root);
        const long double next = (4 * root + square / fourth) / 5;
        if (!(next < root)) break;
        root = next;
    }
    // That is y to the power 12/5; std::pow(y, 2.4) raises y to the double
    // nearest 2.4, a little less, and so gives a little more: the product
    // takes that gap times ln y too (ln y = 5/2 ln root, from the series of
    // atanh, to a few parts in 10^5, which the gap makes ~1e-21).
    const long double t = (root - 1) / (root + 1), t2 = t * t;
    const long double log_y =
        5 * t * (1 + t2 * (1.0L / 3 + t2 * (1.0L / 5 + t2 * (1.0L / 7 + t2 * (1.0L / 9 + t2 / 11)))));
    const long double gap = static_cast<long double>(2.4) - 2.4L;
    return static_cast<double>(square * root * (1 + gap * log_y));
}

double contrast_ratio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : srgb_power((v + 0.055) / 1.055); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor lighten_until(const QColor& colour, bool lighter, const std::function<bool(const QColor&)>& enough) {
    // The hue and saturation stay, so the colour still reads as the same.
    float hue = 0, saturation = 0, lightness = 0, alpha = 1;
    colour.toHsl().getHslF(&hue, &saturation, &lightness, &alpha);
    for (int step = 1; step <= 100; ++step) {
        const float l = std::clamp(lighter ? lightness + step * 0.01f : lightness - step * 0.01f, 0.0f, 1.0f);
        const QColor candidate = QColor::fromHslF(hue, saturation, l, alpha).toRgb();
        if (enough(candidate) || l <= 0.0f || l >= 1.0f) return candidate;
    }
    return colour;
}

QColor legible_background(const QColor& back, const QColor& ink) {
    if (contrast_ratio(back, ink) >= kMinContrast) return back;
    const double wanted = kMinContrast + 0.5;
    // Light ink asks for a darker background, dark ink for a lighter one.
    const bool darken = ink.lightnessF() >= back.lightnessF();
    return lighten_until(back, !darken, [&](const QColor& candidate) { return contrast_ratio(candidate, ink) >= wanted; });
}

QFont fit_font(const QFont& font, const QString& text, qreal room, qreal extra, qreal min_share) {
    // Whole pixels, as a widget sized by the text measures it, or the
    // exact advance, whichever is wider.
    const auto width = [&](const QFont& f) {
        return std::max<qreal>(QFontMetricsF(f).horizontalAdvance(text), QFontMetrics(f).horizontalAdvance(text)) +
               extra;
    };
    if (text.isEmpty() || width(font) <= room) return font;
    // Sizes in points, so that the steps are finer than whole pixels.
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    QFont fitted = font;
    qreal size = points * std::max(min_share, std::min(1.0, room / width(font)));
    for (; size > points * min_share; size -= points / 64) {
        fitted.setPointSizeF(size);
        if (width(fitted) <= room) return fitted;
    }
    fitted.setPointSizeF(points * min_share);
    return fitted;
}

FittedFont largest_fitting_size(const QFont& font, qreal min_share, const std::function<bool(const QFont&)>& fits) {
    if (fits(font)) return {font, true};
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    QFont candidate = font;
    const auto sized = [&](qreal size) {
        candidate.setPointSizeF(size);
        return candidate;
    };
    qreal fitting = points * min_share;
    if (!fits(sized(fitting))) return {candidate, false};
    qreal too_large = points;
    bool last_fits = true;
    while (too_large - fitting > points / 64) {
        const qreal middle = (fitting + too_large) / 2;
        last_fits = fits(sized(middle));
        (last_fits ? fitting : too_large) = middle;
    }
    if (!last_fits) fits(sized(fitting));
    return {sized(fitting), true};
}

TColor color_from_name(const std::string& name, const std::string& property) {
    static const std::pair<const char*, QColor> kColors[] = {
        {"clBlack", QColor(0, 0, 0)},       {"clMaroon", QColor(128, 0, 0)},
        {"clGreen", QColor(0, 128, 0)},     {"clOlive", QColor(128, 128, 0)},
        {"clNavy", QColor(0, 0, 128)},      {"clPurple", QColor(128, 0, 128)},
        {"clTeal", QColor(0, 128, 128)},    {"clGray", QColor(128, 128, 128)},
        {"clSilver", QColor(192, 192, 192)}, {"clRed", QColor(255, 0, 0)},
        {"clLime", QColor(0, 255, 0)},      {"clYellow", QColor(255, 255, 0)},
        {"clBlue", QColor(0, 0, 255)},      {"clFuchsia", QColor(255, 0, 255)},
        {"clAqua", QColor(0, 255, 255)},    {"clWhite", QColor(255, 255, 255)},
    };
    for (const auto& [n, c] : kColors)
        if (name == n) return c;
    // The system colours: roles of the desktop's palette.
    static const std::pair<const char*, QPalette::ColorRole> kSystemColors[] = {
        {"clWindowText", QPalette::WindowText}, {"clWindow", QPalette::Base},
        {"clBtnFace", QPalette::Button},        {"clBtnText", QPalette::ButtonText},
        {"clBtnShadow", QPalette::Dark},        {"clBtnHighlight", QPalette::Light},
        {"clHighlight", QPalette::Highlight},   {"clHighlightText", QPalette::HighlightedText},
        {"clGrayText", QPalette::PlaceholderText}, {"clInfoBk", QPalette::ToolTipBase},
        {"clInfoText", QPalette::ToolTipText},
    };
    for (const auto& [n, role] : kSystemColors)
        if (name == n) return TColor::System(role);
    throw EReadError("Unknown colour " + name + " for property " + property);
}

namespace {
TControl* g_capture = nullptr;
}  // namespace

TControl* capture_control() { return g_capture; }

namespace {

// The child of `parent` that holds `focus`, when it is a keyboard stop
// that leaves its focus to be shown by a ring.
QWidget* ring_owner_of(QWidget* focus, const QWidget* parent) {
    QWidget* child = focus;
    while (child && child->parentWidget() != parent) child = child->parentWidget();
    if (!child || !child->isVisible()) return nullptr;
    const auto* control = dynamic_cast<const TControl*>(child);
    return control && control->TakesFocus() && !control->ShowsFocusItself() ? child : nullptr;
}

}  // namespace

QWidget* focus_ring_owner(const QWidget* parent) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !focus->isActiveWindow()) return nullptr;
    return ring_owner_of(focus, parent);
}

QRect focus_ring_rect(const QWidget* control) {
    return control->geometry().marginsAdded(QMargins(kFocusRingWidth, kFocusRingWidth, kFocusRingWidth, kFocusRingWidth));
}

namespace {

// Where a parent last painted a ring, kept on the parent, so that the ring
// is wiped from there whatever moved, hid or lost the focus since.
constexpr const char* kPaintedRing = "gestavo.focusRing";

QRegion ring_region(const QWidget* owner) {
    return QRegion(focus_ring_rect(owner)).subtracted(QRegion(owner->geometry()));
}

}  // namespace

namespace {

// The ring's colour for a highlight on a background. As text must read
// against its background, so must the ring; the same deepening serves
// both. Working it out takes several contrast steps, and every repaint
// beneath a control that has the focus asks again: the last few answers
// are kept (each parent that paints rings asks for its own background).
QColor ring_colour(const QColor& highlight, const QColor& background) {
    struct Answer {
        QColor highlight, background, ring;
    };
    static std::array<Answer, 4> kept;
    static std::size_t next = 0;
    for (const Answer& answer : kept)
        if (answer.ring.isValid() && answer.highlight == highlight && answer.background == background)
            return answer.ring;
    Answer& answer = kept[next];
    next = (next + 1) % kept.size();
    answer = {highlight, background, legible_background(highlight, background)};
    return answer.ring;
}

}  // namespace

void paint_focus_ring(QWidget* parent, QPainter& painter) {
    const QWidget* owner = focus_ring_owner(parent);
    const QRegion region = owner ? ring_region(owner) : QRegion();
    const QVariant painted = region.isEmpty() ? QVariant() : QVariant(region);
    if (parent->property(kPaintedRing) != painted) parent->setProperty(kPaintedRing, painted);
    if (!owner) return;
    const QPalette& palette = parent->palette();
    const QColor ring = ring_colour(palette.color(QPalette::Highlight), palette.color(parent->backgroundRole()));
    painter.save();
    painter.setClipRegion(region);
    painter.fillRect(region.boundingRect(), ring);
    painter.restore();
}

void update_focus_ring(QWidget* widget) {
    // Each parent up to the window: where it painted a ring last, and where
    // one goes now, when the two differ.
    for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget()) {
        const QRegion painted = parent->property(kPaintedRing).value<QRegion>();
        const QWidget* owner = focus_ring_owner(parent);
        const QRegion wanted = owner ? ring_region(owner) : QRegion();
        if (painted != wanted) parent->update(painted.united(wanted));
        if (parent->isWindow()) return;
    }
}

void show_cursor_now(QWidget* line_edit, const QKeyEvent& press) {
    // Sent straight to the line edit, as a combo box passes its releases
    // on, so that it reaches no parent; not spontaneous, so that the field
    // lets it through.
    QKeyEvent release(QEvent::KeyRelease, press.key(), press.modifiers());
    static_cast<QObject*>(line_edit)->event(&release);
}

void set_capture_control(TControl* control) {
    if (g_capture && g_capture != control) g_capture->CancelMode();
    g_capture = control;
}

void release_capture_control(TControl* control) {
    if (!control || g_capture == control) g_capture = nullptr;
}

void TControl::SetName(const std::string& name) {
    name_ = name;
    self_->setObjectName(QString::fromStdString(name));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Scaling can push a refused size back in range, never out of it, but
    // the clamp keeps Qt's rectangle arithmetic from overflowing whatever
    // the caller passes.
    const auto coordinate = [](int v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); };
    const auto size = [](int v) { return std::clamp(v, 0, kMaxCoordinate); };
    self_->setGeometry(coordinate(left), coordinate(top), size(width), size(height));
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    parent_font_ = false;
    // A definition gives a font in several entries; it is applied once,
    // when the control is read, instead of once for each.
    if (loading_) {
        font_pending_ = true;
        return;
    }
    apply_font(self_, font_);
    FontChanged();
}

void TControl::ApplyFontColor() {
    if (!parent_font_ && !loading_) apply_font_color(self_, font_.color);
}

void TControl::EndLoad() {
    // The font goes on while the control still counts as loading, so that
    // what the font change sets off (a label measuring its caption) waits
    // for Loaded() and is done once.
    if (font_pending_) {
        font_pending_ = false;
        apply_font(self_, font_);
        FontChanged();
    }
    loading_ = false;
    Loaded();
}

void TControl::UnknownProperty(const std::string& name) const {
    throw EReadError("Class " + std::string(ClassName()) + " has no property " + name);
}

void TControl::SetProperty(const std::string& name, const DefValue& value) {
    constexpr std::int32_t max = kMaxCoordinate;
    if (name == "Left") SetBounds(as_int(value, name, -max, max), Top(), Width(), Height());
    else if (name == "Top") SetBounds(Left(), as_int(value, name, -max, max), Width(), Height());
    else if (name == "Width") SetBounds(Left(), Top(), as_int(value, name, 0, max), Height());
    else if (name == "Height") SetBounds(Left(), Top(), Width(), as_int(value, name, 0, max));
    else if (name == "TabOrder") SetTabOrder(as_int(value, name));
    else if (name == "Visible") self_->setVisible(as_bool(value, name));
    else if (name == "AccessibleName") self_->setAccessibleName(QString::fromStdString(as_string(value, name)));
    else if (name == "AccessibleDescription")
        self_->setAccessibleDescription(QString::fromStdString(as_string(value, name)));
    else if (name == "ParentFont") {
        if (as_bool(value, name)) {
            parent_font_ = true;
            // Back to what the parent has: a font and a palette with
            // nothing of their own.
            self_->setFont(QFont());
            self_->setPalette(QPalette());
        }
    } else if (name.starts_with("Font.")) {
        TFont font = font_;
        const std::string part = name.substr(5);
        if (part == "Name") font.name = as_string(value, name);
        else if (part == "Height") font.height = as_int(value, name, -kMaxCoordinate, kMaxCoordinate);
        else if (part == "Color") font.color = color_from_name(as_ident(value, name), name);
        else if (part == "Style") {
            static constexpr Choice<bool TFont::*> kStyles[] = {
                {"fsBold", &TFont::bold},
                {"fsItalic", &TFont::italic},
                {"fsUnderline", &TFont::underline},
            };
            font.bold = font.italic = font.underline = false;
            for (const std::string& style : as_ident_set(value, name))
                font.*choice_of(style, kStyles, "font style") = true;
        } else UnknownProperty(name);
        SetFont(font);
    } else UnknownProperty(name);
}

bool TControl::SetEvent(const std::string&, TNotifyEvent) { return false; }

bool TControl::BindOnChange(const std::string& name, TNotifyEvent& slot, TNotifyEvent handler) {
    if (name != "OnChange") return false;
    slot = std::move(handler);
    return true;
}

void TControl::RaiseChange(const TNotifyEvent& handler) {
    if (!loading_ && handler) handler(this);
}

void TControl::ChangeScale(int numerator, int denominator) {
    const int left = mul_div(Left(), numerator, denominator);
    const int top = mul_div(Top(), numerator, denominator);
    const int right = mul_div(Left() + Width(), numerator, denominator);
    const int bottom = mul_div(Top() + Height(), numerator, denominator);
    SetBounds(left, top, right - left, bottom - top);
    if (!parent_font_) {
        // Point sizes are scaled, as a font of its own is kept in points.
        TFont font = font_;
        const int ppi = display_pixels_per_inch();
        font.set_size(mul_div(font.size(ppi), numerator, denominator), ppi);
        SetFont(font);
    }
}

}  // namespace gestavo
