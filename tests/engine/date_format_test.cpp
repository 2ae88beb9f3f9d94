// SPDX-License-Identifier: GPL-3.0-or-later
// A pattern read once into a DateFormat renders as render_date does; and
// both serve the whole range of day numbers.
#include "engine/civil_date.h"
#include "engine/date_format.h"
#include "engine/due_date.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using gestavo::DateFormat;
using gestavo::kMaxRenderedLength;
using gestavo::render_date;

using namespace std::string_literals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Values of every kind: ordinary days, half days, the first and last days
// that can be built, five-, six- and seven-digit years, and days below 1.
constexpr double kValues[] = {
    729183,     729183.5,  729183.9999999999, 1,        267,       730179,      3652059,
    3652060,    3685092.5, 25566610,          36524,    730120,    2147483647.0, kInfinity,
    0,          0.5,       -0.5,              -13,      -146097,   -1e300,      kNaN,
    -kInfinity,
};

// Patterns with runs of every letter and length, literal stretches shorter
// and longer than one piece holds, and texts that reach the 255-character
// cut in the middle of a literal stretch, a name, a number and a year.
std::vector<std::string> patterns() {
    std::vector<std::string> list = {
        "ddd dd, mmm yyy",
        "",
        "d",
        "dd",
        "ddd",
        "DDDDDDD",
        "m",
        "MM",
        "mmm",
        "mmmmm",
        "y",
        "yy",
        "yyy",
        "YYYYYYY",
        "dD",
        "dddD",
        "yyyY",
        "dmy",
        "yyyymmdd",
        "d/m/yy",
        "[ddd] yyyy-mm-dd",
        "hh:nn:ss am/pm",
        "A literal stretch far longer than one piece: ddd dd mmm yyy.",
        "12345678d12345678m123456789y",
        "\xff\x80\tdd\n",
        "d\0d"s,
        std::string(300, ' '),
        std::string(255, 'x') + "d",
        std::string(254, ' ') + "ddd",
        std::string(254, ' ') + "mm",
        std::string(252, ' ') + "yyyy",
        std::string(253, ' ') + "dd" + "DD",
        std::string(1000, 'D'),
        std::string(600, '-') + "yyy",
        // A last piece of eight literal characters and a seven-digit year
        // that starts one character before the text is full, and one that
        // starts where it is full.
        "dddDDD" + std::string(256, ' ') + "yyy",
        "yyy" + std::string(256, ' ') + "yyy",
    };
    std::string runs;
    for (int i = 0; i < 100; ++i) {
        runs += "ddd ";
    }
    list.push_back(runs);
    std::string fields;  // no literal at all: every name ends a piece
    for (int i = 0; i < 60; ++i) {
        fields += "dddmmmyyy";
    }
    list.push_back(fields);
    return list;
}

TEST(DateFormat, RendersEveryPatternAsRenderDate) {
    for (const std::string& pattern : patterns()) {
        const DateFormat format(pattern);
        for (const double value : kValues) {
            EXPECT_EQ(format.render(value), render_date(pattern, value))
                << "pattern of " << pattern.size() << " characters \""
                << pattern.substr(0, 40) << "\", value " << value;
        }
    }
}

TEST(DateFormat, RendersToABufferWithoutWritingPastTheText) {
    for (const std::string& pattern : patterns()) {
        const DateFormat format(pattern);
        for (const double value : kValues) {
            SCOPED_TRACE(testing::Message() << "pattern of " << pattern.size()
                                            << " characters, value " << value);
            std::array<char, kMaxRenderedLength + 16> buffer;
            buffer.fill('#');
            const std::size_t size = format.render_to(buffer.data(), value);
            ASSERT_LE(size, kMaxRenderedLength);
            EXPECT_EQ(std::string_view(buffer.data(), size), render_date(pattern, value));
            for (std::size_t i = size; i < buffer.size(); ++i) {
                ASSERT_EQ(buffer[i], '#') << "byte " << i;
            }

            buffer.fill('#');
            ASSERT_EQ(gestavo::render_date_to(buffer.data(), pattern, value), size);
            for (std::size_t i = size; i < buffer.size(); ++i) {
                ASSERT_EQ(buffer[i], '#') << "render_date_to, byte " << i;
            }
        }
    }
}

TEST(DateFormat, KnowsItsLongestText) {
    const struct {
        std::string_view pattern;
        std::size_t longest;
    } rows[] = {
        // Names are 3 characters, numbers at most 2, a whole year at most 7.
        {"ddd dd, mmm yyy", 19},
        {"", 0},
        {"d m y", 8},
        {"dddd|MMMM|YYYY", 15},
        {"a rather long literal text", 26},  // no d, m or y in it
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DateFormat(row.pattern).max_length(), row.longest) << row.pattern;
    }
    EXPECT_EQ(DateFormat(std::string(300, ' ')).max_length(), 300u);
}

// Every 13th day (so every day of the month, month and weekday comes round),
// whole and half, up to the last day the due-date rule gives; the calendar
// sweep has checked render_date_to on every one of them.
TEST(DateFormat, MatchesRenderDateOnTheDaysTheDueDateRuleGives) {
    const DateFormat format(gestavo::kDueDatePattern);
    std::array<char, kMaxRenderedLength> text;
    std::array<char, kMaxRenderedLength> expected;
    int failures = 0;
    for (std::int32_t n = 1; n <= 3685092 && failures < 10; n += 13) {
        const double value = n + (n % 2) * 0.5;
        const std::size_t size = format.render_to(text.data(), value);
        const std::size_t expected_size =
            gestavo::render_date_to(expected.data(), gestavo::kDueDatePattern, value);
        const std::string_view got(text.data(), size);
        const std::string_view want(expected.data(), expected_size);
        if (got != want) {
            ++failures;
            ADD_FAILURE() << "day " << n << ": \"" << got << "\", expected \"" << want << "\"";
        }
    }
}

// The Gregorian calendar repeats every 400 years, which are 146097 days:
// day n + 146097 k is the date of day n, 400 k years later, and the same
// weekday, as 146097 is a multiple of 7. So every day up to INT32_MAX is
// checked against the standard library's calendar on its day in the first
// 400 years. Steps of a large prime visit every position in the cycle.
TEST(DateFormat, FollowsTheFourHundredYearCycleUpToTheLastDay) {
    namespace chrono = std::chrono;
    constexpr std::int64_t kCycle = 146097;
    constexpr std::int64_t kLast = std::numeric_limits<std::int32_t>::max();
    constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const chrono::sys_days day_one{chrono::year{1} / chrono::January / 1};
    const DateFormat format("ddd yyy-mm-dd mmm");

    int failures = 0;
    auto check = [&](std::int64_t n) {
        if (n > kLast) {
            return;
        }
        const std::int64_t cycles = (n - 1) / kCycle;
        const chrono::sys_days day = day_one + chrono::days{(n - 1) % kCycle};
        const chrono::year_month_day ymd{day};
        const long long year = static_cast<int>(ymd.year()) + 400 * cycles;
        const unsigned month = static_cast<unsigned>(ymd.month());
        const unsigned mday = static_cast<unsigned>(ymd.day());
        char want[64];
        const int size =
            std::snprintf(want, sizeof want, "%s %04lld-%02u-%02u %s",
                          kDays[chrono::weekday{day}.c_encoding()], year, month, mday,
                          kMonths[month - 1]);
        const auto value = static_cast<double>(n);
        const std::string got = format.render(value);
        if (got != std::string_view(want, static_cast<std::size_t>(size))) {
            ++failures;
            ADD_FAILURE() << "day " << n << ": \"" << got << "\", expected \"" << want << "\"";
        }
        // split_date holds the year in 16 bits, so it wraps past 65535.
        const gestavo::SplitDate split = gestavo::split_date(value);
        if (split != gestavo::SplitDate{static_cast<std::uint16_t>(year),
                                        static_cast<std::uint16_t>(month),
                                        static_cast<std::uint16_t>(mday)}) {
            ++failures;
            ADD_FAILURE() << "day " << n << ": split " << split.year << "-" << split.month << "-"
                          << split.day;
        }
    };
    for (std::int64_t n = 1; n <= kLast && failures < 10; n += 7919) {
        check(n);
    }
    // The last days of all, and the last day of every 400-year cycle near
    // them: the leap day at the end of a cycle is where a slip shows first.
    for (std::int64_t n = kLast - 3000; n <= kLast && failures < 10; ++n) {
        check(n);
    }
    for (std::int64_t n = kCycle; n <= kLast && failures < 10; n += kCycle) {
        check(n - 1);
        check(n);
        check(n + 1);
    }
}

TEST(DueDateText, IsTheDueDateRenderedByItsPattern) {
    // Across references of every month of a few hundred years, both kinds
    // and cycles from 0 to beyond the 16 bits of the field.
    const std::int32_t cycles[] = {0, 21, 27, 28, 29, 30, 35, 65535, -1, 65536 + 30};
    int failures = 0;
    for (std::uint16_t year = 1; year <= 9999 && failures < 10; year += 37) {
        for (std::uint16_t month = 1; month <= 12; ++month) {
            const std::uint16_t day = static_cast<std::uint16_t>(1 + (year + month) % 28);
            for (const int kind : {0, 1}) {
                for (const std::int32_t cycle : cycles) {
                    const std::string text = gestavo::due_date_text(year, month, day, kind, cycle);
                    const std::string expected = render_date(
                        gestavo::kDueDatePattern, gestavo::due_date(year, month, day, kind, cycle));
                    std::array<char, kMaxRenderedLength> buffer;
                    const std::size_t size =
                        gestavo::due_date_text_to(buffer.data(), year, month, day, kind, cycle);
                    if (text != expected || std::string_view(buffer.data(), size) != expected) {
                        ++failures;
                        ADD_FAILURE() << year << "-" << month << "-" << day << ", kind " << kind
                                      << ", cycle " << cycle << ": \"" << text << "\", expected \""
                                      << expected << "\"";
                    }
                }
            }
        }
    }
}

}  // namespace
