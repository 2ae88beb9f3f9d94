// SPDX-License-Identifier: GPL-3.0-or-later
// The spin field's text-to-value reading, on arbitrary bytes.
//
// Each input is read twice: by parse_integer and by a plain reading written
// here from the rule (blanks, an optional sign, decimal digits or "$" and
// hexadecimal digits, nothing after them, the 32-bit range). They must
// agree. A value that reads is also written back with format_integer and
// must read as itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "classlib/numtext.h"

namespace {

int digit_value(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d >= 0 && d < base ? d : -1;
}

std::optional<std::int32_t> reference_reading(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos) return std::nullopt;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    std::string_view digits = text.substr(i);
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (digit_value(c, base) < 0) return std::nullopt;
    // Leading zeros carry no value; past 10 significant digits (8 in hex)
    // the number is out of range whatever they are.
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string_view::npos ? std::string_view() : digits.substr(first);
    if (digits.size() > (base == 10 ? 10u : 8u)) return std::nullopt;
    std::int64_t magnitude = 0;
    for (char c : digits) magnitude = magnitude * base + digit_value(c, base);
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

[[noreturn]] void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "parse_integer: %s for a text of %zu bytes\n", what, text.size());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> got = gestavo::parse_integer(text);
    const std::optional<std::int32_t> want = reference_reading(text);
    if (got.has_value() != want.has_value()) fail(got ? "a value where none reads" : "no value where one reads", text);
    if (got && *got != *want) fail("a different value", text);
    if (got) {
        const std::string written = gestavo::format_integer(*got);
        const std::optional<std::int32_t> again = gestavo::parse_integer(written);
        if (!again || *again != *got) fail("a written value that does not read back", text);
    }
    return 0;
}
