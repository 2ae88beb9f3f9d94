// SPDX-License-Identifier: GPL-3.0-or-later
// Dates as text: a value rendered by a pattern of d, m and y runs
// (render_date, render_date_to), a pattern read once for many values
// (DateFormat), and the short month and day names they write.
//
// Pattern rules. A letter d, m or y, in either case, opens a run of that very
// character (so "dD" is two runs); the run's letter and length choose what is
// written:
//   d      day of the month          dd   the same, two digits
//   ddd    short day name ("Sun"); longer runs of d write the same
//   m      month number              mm   the same, two digits
//   mmm    short month name ("Jun"); longer runs of m write the same
//   y, yy  year mod 100, two digits
//   yyy    the whole year, at least four digits; longer runs the same
// Every other character, space and comma among them, is copied as it is.
// Numbers never lose digits to the minimum: the year 10090 is "10090". A
// value whose day is below 1 writes its numbers as 0 and its names as empty
// text. The text stops at kMaxRenderedLength characters.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/civil_date.h"

namespace gestavo {

// Longest text a rendering gives, in characters (bytes).
inline constexpr std::size_t kMaxRenderedLength = 255;

// Abbreviated names, indexed from 1 (index 0 is an empty text).
// short_month_names[1] is "Jan"; short_day_names[1] is "Sun".
extern const std::array<std::string_view, 13> short_month_names;
extern const std::array<std::string_view, 8> short_day_names;

// Renders x by a pattern, at most kMaxRenderedLength characters.
std::string render_date(std::string_view pattern, TDateTime x);

// The same text written to out, which must hold kMaxRenderedLength
// characters; gives the length written. Allocates nothing.
std::size_t render_date_to(char* out, std::string_view pattern, TDateTime x) noexcept;

// A pattern read once, for rendering many values by the same pattern: each
// rendering then writes what was read, without reading the pattern's
// characters again. It gives exactly the texts that render_date and
// render_date_to give for the pattern.
class DateFormat {
public:
    explicit DateFormat(std::string_view pattern);
    DateFormat(const DateFormat&);
    DateFormat(DateFormat&&) noexcept;
    DateFormat& operator=(const DateFormat&);
    DateFormat& operator=(DateFormat&&) noexcept;
    ~DateFormat();

    // As render_date_to: out must hold kMaxRenderedLength characters; gives
    // the length written. Allocates nothing.
    std::size_t render_to(char* out, TDateTime x) const noexcept;

    // As render_date; the only allocation is the text's own.
    std::string render(TDateTime x) const;

    // The longest text the pattern can write, before the cut at
    // kMaxRenderedLength. While it fits, rendering checks no bounds.
    std::size_t max_length() const noexcept { return max_length_; }

private:
    // What the pattern was read into; date_format.cpp defines it.
    struct Piece;

    std::vector<Piece> pieces_;
    std::size_t max_length_ = 0;
};

}  // namespace gestavo
