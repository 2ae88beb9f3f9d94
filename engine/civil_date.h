// SPDX-License-Identifier: GPL-3.0-or-later
// Calendar dates as day numbers of the proleptic Gregorian calendar: making a
// value from a year, month and day (build_date), taking one apart
// (split_date, civil_from_day), its weekday (day_of_week), leap years and
// month lengths, and today's local date.
//
// A TDateTime is a double whose whole part counts days, day 1 being Monday
// 1 January of the year 1; its fraction is a time of day. Every operation
// that reads a value works on the value's day (day_of), so a fraction never
// moves a date except as day_of says.
//
// The functions that take and give dates use 16-bit fields, as the window's
// controls do. civil_from_day gives 32-bit fields, so that any day up to
// INT32_MAX (11 July 5879611) splits without overflow.
#pragma once

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>

namespace gestavo {

using TDateTime = double;

struct SplitDate {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    friend bool operator==(const SplitDate&, const SplitDate&) = default;
};

// Year, month and day in 32 bits each.
struct CivilDate {
    std::uint32_t year = 0;
    std::uint32_t month = 0;
    std::uint32_t day = 0;
};

// The day of a value: x plus half a millisecond, truncated toward zero to a
// signed 32-bit integer. Values outside the 32-bit range saturate; NaN is 0.
// Inline, as every rendering of a date starts with it.
inline std::int32_t day_of(TDateTime x) noexcept {
    // Half a millisecond as a fraction of a day (86 400 000 ms), added so
    // that a value a hair below midnight, as time arithmetic leaves behind,
    // still counts as the day that follows.
    constexpr double kHalfMillisecond = 1.0 / 172800000.0;
    const double shifted = x + kHalfMillisecond;
    // Converting a double outside the int32 range is undefined, so the usual
    // case, inside it, is tested first: truncation maps (-2^31 - 1, 2^31)
    // into the range, and NaN fails both comparisons.
    if (shifted > -2147483649.0 && shifted < 2147483648.0) [[likely]] {
        return static_cast<std::int32_t>(shifted);
    }
    if (std::isnan(shifted)) {
        return 0;
    }
    return shifted > 0 ? std::numeric_limits<std::int32_t>::max()
                       : std::numeric_limits<std::int32_t>::min();
}

// Year, month and day of a day number; 0, 0, 0 below day 1.
//
// Counted from 1 March of the year 0, the leap day is the last day of its
// year, and every step below is one multiplication and a shift or two, with
// no loop and no branch: the method of Neri and Schneider, "Euclidean affine
// functions and their application to calendar algorithms" (2022). It gives
// what peeling off 400-year cycles, centuries, four-year groups, years and
// months one after the other gives, for every day from 1 to INT32_MAX.
constexpr CivilDate civil_from_day(std::int32_t day_no) noexcept {
    // Days of 400 Gregorian years, of which 97 are leap years.
    constexpr std::uint32_t kDaysPer400Years = 146097;
    if (day_no < 1) {
        return {};
    }
    // Days since 1 March of the year 0, which is 306 days before day 1,
    // counted in quarter days (plus 3), so that a century of 146097 / 4 days
    // is a whole number of them. This passes 2^32, so it is held in 64 bits.
    const std::uint64_t quarters = 4 * (std::uint64_t{static_cast<std::uint32_t>(day_no)} + 305) + 3;
    const auto century = static_cast<std::uint32_t>(quarters / kDaysPer400Years);
    const auto day_of_century = static_cast<std::uint32_t>(quarters % kDaysPer400Years) / 4;

    // Years of the century, of 1461 / 4 days each: 2939745 / 2^32 is close
    // enough to 4 / 1461 that, for every day of a century, the product's high
    // half is the year of the century and its low half, scaled back, the day
    // of that year.
    const std::uint64_t product = std::uint64_t{2939745} * (4 * day_of_century + 3);
    const auto year_of_century = static_cast<std::uint32_t>(product >> 32);
    const auto day_of_year = static_cast<std::uint32_t>(product) / 2939745 / 4;

    // Months from March of 153 / 5 days on average: in 2141 * n + 197913 the
    // high 16 bits are the month (3 for March to 14 for the next February)
    // and the low 16 bits, divided by 2141, the day of the month from 0.
    const std::uint32_t month_parts = 2141 * day_of_year + 197913;
    const std::uint32_t month = month_parts >> 16;
    const std::uint32_t day = (month_parts & 0xFFFF) / 2141 + 1;

    // January and February, the last 59 or 60 days, belong to the next year.
    const bool next_year = day_of_year >= 306;
    return {100 * century + year_of_century + next_year, next_year ? month - 12 : month, day};
}
static_assert(civil_from_day(729183).year == 1997 && civil_from_day(729183).month == 6 &&
              civil_from_day(729183).day == 8);
static_assert(civil_from_day(3652060).year == 10000 && civil_from_day(3652060).day == 1);
static_assert(civil_from_day(std::numeric_limits<std::int32_t>::max()).year == 5879611);

bool is_leap_year(std::uint16_t year) noexcept;

// 28 to 31 for months 1 to 12; 0 for any other month.
std::uint16_t days_in_month(std::uint16_t year, std::uint16_t month) noexcept;

// The whole day number of a date of the years 1 to 9999.
// Throws EConvertError("Invalid argument to date encode") otherwise.
TDateTime build_date(std::uint16_t year, std::uint16_t month, std::uint16_t day);

// Year, month and day of a value; 0, 0, 0 when its day is below 1.
// Years past 65535 do not fit and wrap; civil_from_day gives them whole.
SplitDate split_date(TDateTime x) noexcept;

// 1 (Sunday) to 7 (Saturday) for every day of 1 or more.
int day_of_week(TDateTime x) noexcept;

// The local calendar date at a given instant, as a whole day number.
TDateTime local_date(std::time_t instant);

// Today's local date, as a whole day number.
TDateTime today();

}  // namespace gestavo
