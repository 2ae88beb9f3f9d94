// SPDX-License-Identifier: GPL-3.0-or-later
// Building day numbers from year, month and day, and the calendar rules
// under it.
#include "engine/civil_date.h"
#include "engine/errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

using gestavo::build_date;

// Unsigned 16-bit fields let a row hold dates that don't exist, such as month 0 or day 65535, but
// no negative parts.
struct Date {
    std::uint16_t year;
    std::uint16_t month;
    std::uint16_t day;
};

TEST(IsLeapYear, FollowsTheGregorianRule) {
    const struct {
        std::uint16_t year;
        // A year divisible by 4 is leap unless it is divisible by 100 and not by 400: 1900 and
        // 2100 are common, 1600 and 2000 leap. The year 10000 gets an answer here although
        // build_date refuses it.
        bool leap;
    } rows[] = {
        {1996, true}, {2000, true},  {1600, true},  {4, true},     {10000, true},
        {1900, false}, {2100, false}, {1997, false}, {1, false},   {9999, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(gestavo::is_leap_year(row.year), row.leap) << "year " << row.year;
    }
}

TEST(DaysInMonth, GivesTheMonthLengthsAndZeroForNoMonth) {
    const std::uint16_t common[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (std::uint16_t month = 1; month <= 12; ++month) {
        EXPECT_EQ(gestavo::days_in_month(1997, month), common[month - 1]) << "month " << month;
        const std::uint16_t leap = month == 2 ? 29 : common[month - 1];
        EXPECT_EQ(gestavo::days_in_month(2000, month), leap) << "month " << month;
    }
    // 1900 divides by 4 but also by 100 and not by 400, so its February keeps 28 days.
    EXPECT_EQ(gestavo::days_in_month(1900, 2), 28);
    // A month outside 1 to 12 has length 0 instead of raising an error, in leap and common years
    // alike.
    EXPECT_EQ(gestavo::days_in_month(1997, 0), 0);
    EXPECT_EQ(gestavo::days_in_month(2000, 0), 0);
    EXPECT_EQ(gestavo::days_in_month(1997, 13), 0);
    EXPECT_EQ(gestavo::days_in_month(2000, 13), 0);
    EXPECT_EQ(gestavo::days_in_month(1997, 65535), 0);
}

TEST(BuildDate, NumbersDaysFromFirstJanuaryOfYearOne) {
    // The year ends can be worked out by hand: 4 years are 4 * 365 + 1 = 1461 days, 100 years are
    // 36500 + 24 = 36524, and 400 years are 146000 + 97 = 146097. The rows around the ends of
    // February catch a leap day counted too early or too late.
    const struct {
        Date date;
        double day_number;
    } rows[] = {
        {{1, 1, 1}, 1},             {{1, 12, 31}, 365},          {{4, 12, 31}, 1461},
        {{100, 12, 31}, 36524},     {{400, 12, 31}, 146097},     {{1600, 2, 29}, 584082},
        {{1900, 3, 1}, 693655},     {{1970, 1, 1}, 719163},      {{1996, 2, 29}, 728718},
        {{1997, 6, 8}, 729183},     {{2000, 2, 29}, 730179},     {{2000, 12, 31}, 730485},
        {{2100, 2, 28}, 766703},    {{9999, 1, 1}, 3651695},     {{9999, 12, 31}, 3652059},
    };
    for (const auto& row : rows) {
        const Date& d = row.date;
        EXPECT_EQ(build_date(d.year, d.month, d.day), row.day_number)
            << d.year << "-" << d.month << "-" << d.day;
    }
}

TEST(BuildDate, RefusesWhatNamesNoDayOfTheYearsOneTo9999) {
    // The years 0 and 10000 lie just outside the accepted range on either side. The other rows
    // have a month or a day that is zero, one too large, or the largest 16-bit number.
    const Date rows[] = {
        {1900, 2, 29}, {2100, 2, 29}, {1997, 2, 29}, {1997, 4, 31}, {1997, 6, 31},
        {1997, 1, 32}, {0, 1, 1},     {10000, 1, 1}, {65535, 1, 1}, {1997, 0, 5},
        {1997, 13, 5}, {1997, 65535, 5}, {1997, 6, 0}, {1997, 6, 65535}, {0, 0, 0},
    };
    for (const Date& d : rows) {
        SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day);
        try {
            build_date(d.year, d.month, d.day);
            // Reached only when build_date returns. An exception of another type passes the catch
            // below and fails the test in GoogleTest itself.
            ADD_FAILURE() << "accepted";
        } catch (const gestavo::EConvertError& error) {
            EXPECT_EQ(error.class_name(), "EConvertError");
            EXPECT_EQ(error.message(), "Invalid argument to date encode");
            // The report names the place of the refusal, not of the caller.
            EXPECT_TRUE(std::string_view(error.where().file_name()).ends_with("civil_date.cpp"));
        }
    }
}

}  // namespace
