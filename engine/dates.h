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

}  // namespace gestavo
