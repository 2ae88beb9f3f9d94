// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/numtext.h"

#include <charconv>
#include <limits>

namespace gestavo {

namespace {

// One reading for 8- and 16-bit characters: everything it accepts is ASCII.
template <class Char>
std::optional<std::int32_t> parse_chars(std::basic_string_view<Char> text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size()) return std::nullopt;

    // Accumulate the magnitude in 64 bits and stop as soon as it can no
    // longer fit, so that arbitrarily long digit runs cost nothing extra.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const Char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > limit) return std::nullopt;
    }
    if (negative) return static_cast<std::int32_t>(-magnitude);
    if (magnitude == limit) return std::nullopt;
    return static_cast<std::int32_t>(magnitude);
}

}  // namespace

std::optional<std::int32_t> parse_integer(std::string_view text) noexcept { return parse_chars(text); }

std::optional<std::int32_t> parse_integer(std::u16string_view text) noexcept { return parse_chars(text); }

std::string format_integer(std::int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace gestavo
