#include "classlib/control.h"

#include <algorithm>
#include <limits>

#include <QPalette>

#include "classlib/errors.h"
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

QFont TFont::to_qfont() const {
    QFont f(QString::fromStdString(name));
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
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, font.color);
    widget->setPalette(palette);
}

QColor color_from_name(const std::string& name, const std::string& property) {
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
    if (name == "clWindowText") return QPalette().color(QPalette::WindowText);
    throw EReadError("Unknown colour " + name + " for property " + property);
}

namespace {
TControl* g_capture = nullptr;
}  // namespace

TControl* capture_control() { return g_capture; }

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
