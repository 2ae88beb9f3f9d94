// SPDX-License-Identifier: GPL-3.0-or-later
// Calendar dates as day numbers: day 1 is Monday 1 January of the year 1,
// and the Gregorian leap-year rule holds for every year from 1 on. Inside,
// fields are unsigned 32-bit, so that divisions by constants need no sign
// corrections.
#include "engine/civil_date.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "engine/errors.h"

namespace gestavo {

namespace {

constexpr const char* kDateEncodeError = "Invalid argument to date encode";

// Days of a common year.
constexpr std::uint32_t kDaysPerYear = 365;

constexpr bool leap(std::uint32_t year) noexcept {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Month lengths of a common year (row 0) and a leap year (row 1), indexed by
// month; index 0 is 0 so that an unknown month has no days.
constexpr std::array<std::array<std::uint8_t, 13>, 2> kMonthLengths{{
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
}};

// Days of the months before each month, by the same rows: the running sum of
// kMonthLengths, worked out once at compile time. Index 13 holds the days of
// the whole year, which checks the sums.
constexpr std::array<std::array<std::uint16_t, 14>, 2> kDaysBeforeMonth = [] {
    std::array<std::array<std::uint16_t, 14>, 2> before{};
    for (std::size_t row = 0; row < 2; ++row) {
        for (std::size_t month = 2; month <= 13; ++month) {
            before[row][month] =
                static_cast<std::uint16_t>(before[row][month - 1] + kMonthLengths[row][month - 1]);
        }
    }
    return before;
}();
static_assert(kDaysBeforeMonth[0][13] == 365 && kDaysBeforeMonth[1][13] == 366);

// The day number of a valid date. With y whole years gone by, each year has
// 365 days plus one for every fourth year, less one for every hundredth, plus
// one for every four-hundredth.
constexpr std::uint32_t day_number(std::uint32_t year, std::uint32_t month,
                                   std::uint32_t day) noexcept {
    const std::uint32_t y = year - 1;
    return kDaysPerYear * y + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[leap(year)][month] + day;
}
static_assert(day_number(1, 1, 1) == 1);
static_assert(day_number(1997, 6, 8) == 729183);
static_assert(day_number(9999, 12, 31) == 3652059);

// 1 (Sunday) to 7 (Saturday) for day numbers from 1. Day 7 is a Sunday, so
// the remainder by 7 is 0 on Sundays. C++'s % keeps the sign of the dividend,
// so days below 1 give 1 down to -5; no caller names a day from them.
constexpr int weekday_of(std::int32_t day_no) noexcept { return day_no % 7 + 1; }
static_assert(weekday_of(1) == 2 && weekday_of(729183) == 1);

}  // namespace

bool is_leap_year(std::uint16_t year) noexcept { return leap(year); }

std::uint16_t days_in_month(std::uint16_t year, std::uint16_t month) noexcept {
    return month <= 12 ? kMonthLengths[leap(year)][month] : 0;
}

TDateTime build_date(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    // Each field is checked as "at least 1 and at most max" in one unsigned
    // comparison: field - 1 wraps 0 round to the largest value, which fails.
    // An unknown month has 0 days, so no day passes with it.
    const bool valid = year - 1u < 9999u && month - 1u < 12u &&
                       day - 1u < days_in_month(year, month);
    if (!valid) {
        throw EConvertError(kDateEncodeError);
    }
    return static_cast<TDateTime>(day_number(year, month, day));
}

SplitDate split_date(TDateTime x) noexcept {
    const CivilDate civil = civil_from_day(day_of(x));
    // A year past 65535 wraps here, as documented.
    return {static_cast<std::uint16_t>(civil.year), static_cast<std::uint16_t>(civil.month),
            static_cast<std::uint16_t>(civil.day)};
}

int day_of_week(TDateTime x) noexcept { return weekday_of(day_of(x)); }

TDateTime local_date(std::time_t instant) {
    // localtime_r need not look at the time zone again after the first call;
    // tzset makes it follow a change of TZ or of the system's zone.
    tzset();
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) {
        throw EConvertError(kDateEncodeError);
    }
    // Check the year before narrowing it, so that a year past 65535 cannot
    // wrap into a valid one. build_date checks the rest.
    const long long year = local.tm_year + 1900LL;
    if (year < 1 || year > 9999) {
        throw EConvertError(kDateEncodeError);
    }
    return build_date(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(local.tm_mon + 1),
                      static_cast<std::uint16_t>(local.tm_mday));
}

TDateTime today() { return local_date(std::time(nullptr)); }

}  // namespace gestavo
