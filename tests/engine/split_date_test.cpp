// SPDX-License-Identifier: GPL-3.0-or-later
// The day of a value, and taking values apart into dates and weekdays.
#include "engine/civil_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using gestavo::day_of;
using gestavo::SplitDate;
using gestavo::split_date;

constexpr double kHalfMillisecond = 1.0 / 172800000.0;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(DayOf, IgnoresTheTimeOfDayAndRoundsUpWithinHalfAMillisecond) {
    const struct {
        double value;
        std::int32_t day;
    } rows[] = {
        {729183.0, 729183},
        {729183.5, 729183},
        {729183.9999999999, 729184},
        // Just under midnight: within half a millisecond counts as the next day ...
        {729184.0 - 0.7 * kHalfMillisecond, 729184},
        // ... a little more than half a millisecond before it does not.
        {729184.0 - 1.3 * kHalfMillisecond, 729183},
        {1.0, 1},
        {0.999999999, 1},
        {0.5, 0},
        {0.0, 0},
        // Truncation goes toward zero for negative values, so a whole negative
        // value, lifted by the half millisecond, gives the day above it.
        {-0.5, 0},
        {-1.5, -1},
        {-13.5, -13},
        {-13.0, -12},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(day_of(row.value), row.day) << std::hexfloat << row.value;
    }
}

TEST(DayOf, SaturatesOutsideThe32BitRangeAndGivesZeroForNaN) {
    const struct {
        double value;
        std::int32_t day;
    } rows[] = {
        {2147483646.5, kMax - 1},
        {2147483647.0, kMax},
        {2147483647.9, kMax},
        {2147483648.0, kMax},
        {3e9, kMax},
        {1e300, kMax},
        {std::numeric_limits<double>::infinity(), kMax},
        {-2147483647.5, kMin + 1},
        {-2147483648.0, kMin},
        {-2147483648.9, kMin},
        {-2147483649.0, kMin},
        {-1e300, kMin},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(day_of(row.value), row.day) << std::hexfloat << row.value;
    }
}

TEST(SplitDate, GivesYearMonthAndDay) {
    const struct {
        double value;
        SplitDate date;
    } rows[] = {
        {1, {1, 1, 1}},
        {59, {1, 2, 28}},
        {60, {1, 3, 1}},
        {365, {1, 12, 31}},
        {1461, {4, 12, 31}},          // last day of the first four years: a leap day's year
        {36524, {100, 12, 31}},       // a century year without a leap day
        {146097, {400, 12, 31}},      // last day of a 400-year cycle
        {146098, {401, 1, 1}},
        {728718, {1996, 2, 29}},
        {729183, {1997, 6, 8}},
        {729183.5, {1997, 6, 8}},
        {729183.9999999999, {1997, 6, 9}},
        {730179, {2000, 2, 29}},
        {3652059, {9999, 12, 31}},
        {3652060, {10000, 1, 1}},
        {3652119, {10000, 2, 29}},    // 10000 is a leap year
        {3652425, {10000, 12, 31}},
        {3685092.5, {10090, 6, 9}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(split_date(row.value), row.date) << "value " << row.value;
    }
}

TEST(SplitDate, GivesZerosForDaysBelowOne) {
    const double values[] = {0,   0.5,   -0.5, -1, -13, -146097, -2147483648.0, -1e300,
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values) {
        EXPECT_EQ(split_date(value), (SplitDate{0, 0, 0})) << "value " << value;
    }
}

TEST(SplitDate, ServesTheLargestDayNumber) {
    // Day 2147483647 is 11 July 5879611, a Monday; the year does not fit in
    // 16 bits and wraps (5879611 mod 65536 = 46907).
    EXPECT_EQ(split_date(2147483647.0), (SplitDate{46907, 7, 11}));
    EXPECT_EQ(split_date(1e300), (SplitDate{46907, 7, 11}));
    EXPECT_EQ(gestavo::day_of_week(2147483647.0), 2);
}

TEST(DayOfWeek, CountsOneForSundayToSevenForSaturday) {
    const struct {
        double value;
        int weekday;
    } rows[] = {
        {1, 2},          {2, 3},          {6, 7},        {7, 1},   {8, 2},
        {729183, 1},     {729183.5, 1},   {729183.9999999999, 2},  {729189, 7},
        {3652059, 6},    {3652060, 7},    {25566610, 7},
        // Below day 1 the remainder keeps the sign of the day.
        {0, 1},          {-1.5, 0},       {-6.5, -5},    {-7.5, 1},  {-13.5, -5},
        {-13, -4},       // the day of -13 is -12
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {-1e300, -1},    // -2147483648 mod 7 is -2
    };
    for (const auto& row : rows) {
        EXPECT_EQ(gestavo::day_of_week(row.value), row.weekday) << "value " << row.value;
    }
}

}  // namespace
