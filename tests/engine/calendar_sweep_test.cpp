// SPDX-License-Identifier: GPL-3.0-or-later
// Every day from 1 January 1 to 9 June 10090, the last day the due-date rule
// can give, checked against the standard library's civil calendar.
#include "engine/civil_date.h"
#include "engine/date_format.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

namespace chrono = std::chrono;

constexpr std::int32_t kLastDueDay = 3685092;   // 9 June 10090
// The due-date rule runs 33033 days past this one, so the end of the sweep can be split and
// rendered but not built back.
constexpr std::int32_t kLastBuildDay = 3652059;  // 31 December 9999
constexpr int kChunks = 8;

// sys_days count from 1 January 1970; our day 1 is 1 January of the year 1.
const chrono::sys_days kDayOne{chrono::year{1} / chrono::January / 1};

// Sunday comes first because weekday::c_encoding() counts from 0 for Sunday and indexes this table
// directly.
constexpr std::array<const char*, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed",
                                                  "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

class CalendarSweep : public testing::TestWithParam<int> {};

TEST_P(CalendarSweep, AgreesWithStdChrono) {
    const int chunk = GetParam();
    // Both bounds round the same product down, so each chunk starts one day after the one before
    // it ends, with no gap or overlap. Chunk 0 covers days 1 to 460636, chunk 1 covers 460637 to
    // 921273, and chunk 7 ends on kLastDueDay.
    const std::int32_t first = 1 + static_cast<std::int32_t>(
                                       static_cast<std::int64_t>(kLastDueDay) * chunk / kChunks);
    const std::int32_t last = static_cast<std::int32_t>(
        static_cast<std::int64_t>(kLastDueDay) * (chunk + 1) / kChunks);

    int failures = 0;
    // Counts the failure and returns the start of its message. The loop looks at the count only
    // between days, and a day can fail four checks, so a chunk reports at most 13 failures.
    auto fail = [&failures](std::int32_t n) {
        ++failures;
        return testing::Message() << "day " << n << ": ";
    };

    std::array<char, gestavo::kMaxRenderedLength> text;
    std::array<char, 64> expected;
    for (std::int32_t n = first; n <= last && failures < 10; ++n) {
        // Day numbers start at 1, so day 1 adds nothing to kDayOne and day 32 gives 1 February.
        const chrono::sys_days day = kDayOne + chrono::days{n - 1};
        const chrono::year_month_day ymd{day};
        const chrono::weekday weekday{day};
        const int year = static_cast<int>(ymd.year());
        const unsigned month = static_cast<unsigned>(ymd.month());
        const unsigned mday = static_cast<unsigned>(ymd.day());
        const double value = n;

        const gestavo::SplitDate split = gestavo::split_date(value);
        if (split.year != year || split.month != month || split.day != mday) {
            ADD_FAILURE() << fail(n) << "split " << split.year << "-" << split.month << "-"
                          << split.day << ", expected " << year << "-" << month << "-" << mday;
        }

        const int day_of_week = gestavo::day_of_week(value);
        // day_of_week counts from 1 for Sunday to 7 for Saturday, one more than c_encoding(). Day
        // 1 is a Monday and must give 2.
        if (day_of_week != static_cast<int>(weekday.c_encoding()) + 1) {
            ADD_FAILURE() << fail(n) << "weekday " << day_of_week << ", expected "
                          << weekday.c_encoding() + 1;
        }

        // %04d pads short years and lets longer ones grow: day 1 is "Mon 01, Jan 0001" and the
        // last day is "Fri 09, Jun 10090".
        const int expected_size =
            std::snprintf(expected.data(), expected.size(), "%s %02u, %s %04d",
                          kDayNames[weekday.c_encoding()], mday, kMonthNames[month - 1], year);
        const std::size_t size = gestavo::render_date_to(text.data(), "ddd dd, mmm yyy", value);
        // The returned size bounds the text, so the comparison doesn't depend on a terminating
        // zero.
        const std::string_view got(text.data(), size);
        const std::string_view want(expected.data(), static_cast<std::size_t>(expected_size));
        if (got != want) {
            ADD_FAILURE() << fail(n) << "rendered \"" << got << "\", expected \"" << want << "\"";
        }

        if (n <= kLastBuildDay) {
            // Built from the parts split_date gave, not from the library's, so this checks that
            // the two functions undo each other.
            const double built = gestavo::build_date(split.year, split.month, split.day);
            if (built != value) {
                ADD_FAILURE() << fail(n) << "built back as " << built;
            }
        }
    }
}

// Range leaves out its end, so the chunks are 0 to 7, each a test of its own with its own failure
// count.
INSTANTIATE_TEST_SUITE_P(Days, CalendarSweep, testing::Range(0, kChunks));

}  // namespace
