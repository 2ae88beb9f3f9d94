// SPDX-License-Identifier: GPL-3.0-or-later
// Text-to-number reading of the spin fields. Qt-free so that it can be
// tested and fuzzed on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gestavo {

// Reads a signed 32-bit integer: blanks (spaces, tabs) first, then an
// optional "+" or "-", then decimal digits or "$" and hexadecimal digits,
// and nothing after them. Gives nothing for any other text and for a number
// outside the 32-bit range.
std::optional<std::int32_t> parse_integer(std::string_view text) noexcept;
// The same for UTF-16 text, as a text field holds it.
std::optional<std::int32_t> parse_integer(std::u16string_view text) noexcept;

// Plain decimal text: "-" for negatives, no leading zeros.
std::string format_integer(std::int32_t value);

}  // namespace gestavo
