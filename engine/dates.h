// Calendar dates as day numbers of the proleptic Gregorian calendar.
//
// A TDateTime is a double whose whole part counts days, day 1 being Monday
// 1 January of the year 1; its fraction is a time of day. Every operation
// that reads a value works on the value's day (day_of), so a fraction never
// moves a date except as day_of says.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace gestavo {

using TDateTime = double;

struct SplitDate {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    friend bool operator==(const SplitDate&, const SplitDate&) = default;
};

// Longest text render_date gives, in characters (bytes).
inline constexpr std::size_t kMaxRenderedLength = 255;

// Abbreviated names, indexed from 1 (index 0 is an empty text).
// short_month_names[1] is "Jan"; short_day_names[1] is "Sun".
extern const std::array<std::string_view, 13> short_month_names;
extern const std::array<std::string_view, 8> short_day_names;

// The day of a value: x plus half a millisecond, truncated toward zero to a
// signed 32-bit integer. Values outside the 32-bit range saturate; NaN is 0.
std::int32_t day_of(TDateTime x) noexcept;

bool is_leap_year(std::uint16_t year) noexcept;

// 28 to 31 for months 1 to 12; 0 for any other month.
std::uint16_t days_in_month(std::uint16_t year, std::uint16_t month) noexcept;

// The whole day number of a date of the years 1 to 9999.
// Throws EConvertError("Invalid argument to date encode") otherwise.
TDateTime build_date(std::uint16_t year, std::uint16_t month, std::uint16_t day);

// Year, month and day of a value; 0, 0, 0 when its day is below 1.
// Years past 65535 do not fit and wrap; render_date shows them whole.
SplitDate split_date(TDateTime x) noexcept;

// 1 (Sunday) to 7 (Saturday) for every day of 1 or more.
int day_of_week(TDateTime x) noexcept;

// The local calendar date at a given instant, as a whole day number.
TDateTime local_date(std::time_t instant);

// Today's local date, as a whole day number.
TDateTime today();

// Renders x by a pattern of d, m and y runs (see dates.cpp), at most
// kMaxRenderedLength characters.
std::string render_date(std::string_view pattern, TDateTime x);

// The same text written to out, which must hold kMaxRenderedLength
// characters; gives the length written. Allocates nothing.
std::size_t render_date_to(char* out, std::string_view pattern, TDateTime x) noexcept;

// A pattern read once into the pieces it writes, for rendering many values by
// the same pattern: each rendering then only writes the pieces, without
// reading the pattern's characters again. It gives exactly the texts that
// render_date and render_date_to give for the pattern.
class DateFormat {
public:
    explicit DateFormat(std::string_view pattern);

    // As render_date_to: out must hold kMaxRenderedLength characters; gives
    // the length written. Allocates nothing.
    std::size_t render_to(char* out, TDateTime x) const noexcept;

    // As render_date; the only allocation is the text's own.
    std::string render(TDateTime x) const;

    // The longest text the pieces can write, before the cut at
    // kMaxRenderedLength. While it fits, rendering checks no bounds.
    std::size_t max_length() const noexcept { return max_length_; }

    // The field a piece writes after its literal characters.
    enum class Op : std::uint8_t {
        none,        // no field: the piece is literal characters only
        day,         // d: day of the month, one or two digits
        day_two,     // dd: day of the month, two digits
        day_name,    // ddd and longer: short day name
        month,       // m: month number, one or two digits
        month_two,   // mm: month number, two digits
        month_name,  // mmm and longer: short month name
        year_two,    // y, yy: year mod 100, two digits
        year_full,   // yyy and longer: the whole year, at least four digits
    };

    // Most literal characters one piece holds; a longer stretch of them
    // takes several pieces.
    static constexpr std::size_t kLiteralChunk = 8;

    // One piece of a pattern: up to kLiteralChunk characters copied as they
    // are, then at most one field. "ddd dd, mmm yyy" is four pieces:
    // ddd, " dd", ", mmm" and " yyy".
    struct Piece {
        std::array<char, kLiteralChunk> literal{};
        std::uint8_t literal_length = 0;
        Op op = Op::none;
    };

private:
    // Renders into a work buffer somewhat longer than any text, where a
    // piece may store past its own characters (dates.cpp says why); gives
    // the length of the text.
    std::size_t render_work(char* work, TDateTime x) const noexcept;

    std::vector<Piece> pieces_;
    std::size_t max_length_ = 0;
};

}  // namespace gestavo
