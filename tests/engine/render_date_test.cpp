// SPDX-License-Identifier: GPL-3.0-or-later
// Rendering values by patterns of d, m and y runs.
#include "engine/civil_date.h"
#include "engine/date_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace {

using gestavo::kMaxRenderedLength;
using gestavo::render_date;

using namespace std::string_literals;

// Checks how render_date turns a pattern and a day value into text, and that render_date_to writes
// the same text into a caller's buffer. Tables of Row go through expect_renders, each test
// covering one part of the rule: run lengths, run boundaries, copied characters, long years, days
// below one and the length limit. The value 729183, which is Sunday 8 June 1997, serves as the
// usual sample because its day and month have one digit and so show whether a field is padded. The
// limit and buffer tests compare directly, since they need built strings or raw bytes.
constexpr std::string_view kDueDatePattern = "ddd dd, mmm yyy";

struct Row {
    std::string_view pattern;
    double value;
    std::string_view text;
};

// A failure is reported at the line inside this helper, whichever test called it, so the pattern
// and value are printed to identify the row.
void expect_renders(const Row& row) {
    EXPECT_EQ(render_date(row.pattern, row.value), row.text)
        << "pattern \"" << row.pattern << "\", value " << row.value;
}

TEST(RenderDate, WritesTheDueDatePattern) {
    // 729183.9999999999 lies about 9 microseconds before midnight, within the half millisecond
    // that counts as the next day, so it shows Monday the 9th. 729183.5 stays on the 8th.
    const Row rows[] = {
        {kDueDatePattern, 729183, "Sun 08, Jun 1997"},
        {kDueDatePattern, 729183.5, "Sun 08, Jun 1997"},
        {kDueDatePattern, 729183.9999999999, "Mon 09, Jun 1997"},
        {kDueDatePattern, 267, "Mon 24, Sep 0001"},
        {kDueDatePattern, 1, "Mon 01, Jan 0001"},
        {kDueDatePattern, 730179, "Tue 29, Feb 2000"},
        {kDueDatePattern, 3652059, "Fri 31, Dec 9999"},
        {kDueDatePattern, 3652060, "Sat 01, Jan 10000"},
        {kDueDatePattern, 3685092.5, "Fri 09, Jun 10090"},
    };
    for (const Row& row : rows) {
        expect_renders(row);
    }
}

// For d and m, one letter gives the plain number, two pad it to two digits, and three or more give
// the short name. For y, one or two letters give the last two digits, and three or more give the
// whole year padded to at least four, so year 1 shows as 01 or 0001.
TEST(RenderDate, ChoosesEachRunsOutputByLetterAndLengthInEitherCase) {
    // 8 June 1997, a Sunday.
    const Row rows[] = {
        {"d", 729183, "8"},        {"D", 729183, "8"},
        {"dd", 729183, "08"},      {"DD", 729183, "08"},
        {"ddd", 729183, "Sun"},    {"DDD", 729183, "Sun"},
        {"dddd", 729183, "Sun"},   {"DDDDDDD", 729183, "Sun"},
        {"m", 729183, "6"},        {"M", 729183, "6"},
        {"mm", 729183, "06"},      {"MM", 729183, "06"},
        {"mmm", 729183, "Jun"},    {"MMM", 729183, "Jun"},
        {"mmmm", 729183, "Jun"},   {"MMMMMMM", 729183, "Jun"},
        {"y", 729183, "97"},       {"Y", 729183, "97"},
        {"yy", 729183, "97"},      {"YY", 729183, "97"},
        {"yyy", 729183, "1997"},   {"YYY", 729183, "1997"},
        {"yyyy", 729183, "1997"},  {"YYYYYYY", 729183, "1997"},
        // Two-digit fields are never cut; short years keep their zeros.
        {"d", 267, "24"},          {"m", 730485, "12"},
        {"d", 729184, "9"},        {"d", 729185, "10"},
        {"m", 729268, "9"},        {"m", 729298, "10"},
        {"y", 267, "01"},          {"yyy", 267, "0001"},
        {"yy", 730120, "00"},      {"yyyy", 36524, "0100"},
    };
    for (const Row& row : rows) {
        expect_renders(row);
    }
}

// A run is a stretch of one identical character, so a change of case ends it even though both
// cases mean the same field. In ddD the run dd gives 08 and D gives 8, hence 088.
TEST(RenderDate, OpensANewRunAtEveryChangeOfCharacter) {
    const Row rows[] = {
        {"dD", 729183, "88"},
        {"Dd", 729183, "88"},
        {"dDd", 729183, "888"},
        {"ddD", 729183, "088"},
        {"dddD", 729183, "Sun8"},
        {"mM", 729183, "66"},
        {"MMMm", 729183, "Jun6"},
        {"yY", 729183, "9797"},
        {"yyyY", 729183, "199797"},
        {"dmy", 729183, "8697"},
        {"yyyymmdd", 729183, "19970608"},
        {"ddddd dd", 729183, "Sun 08"},
    };
    for (const Row& row : rows) {
        expect_renders(row);
    }
}

TEST(RenderDate, CopiesEveryOtherCharacter) {
    // There is no escape for literal text: the m in am/pm is a month run like any other and comes
    // out as 6, while a, p and the slash are copied.
    const Row rows[] = {
        {"", 729183, ""},
        {" ,, ", 729183, " ,, "},
        {"d/m/yy", 729183, "8/6/97"},
        {"[ddd] yyyy-mm-dd", 729183, "[Sun] 1997-06-08"},
        {"hh:nn:ss am/pm", 729183, "hh:nn:ss a6/p6"},
        {"Week 23 (c)", 729183, "Week 23 (c)"},
        {"1d2m3y4", 729183, "18263974"},
        {"\xff\x80\tdd\n", 729183, "\xff\x80\t08\n"},
        // Bytes whose low seven bits are d, D, m, M, y and Y.
        {"\xe4\xc4\xed\xcd\xf9\xd9", 729183, "\xe4\xc4\xed\xcd\xf9\xd9"},
    };
    for (const Row& row : rows) {
        expect_renders(row);
    }
    // A NUL in the pattern is one more character to copy.
    EXPECT_EQ(render_date("d\0d"s, 729183), "8\0" "8"s);
}

// Two-digit years are the remainder by 100, so 10000 shows 00 and 10090 shows 90. Infinity
// saturates to day 2147483647 and renders like that value.
TEST(RenderDate, ShowsYearsOfFiveDigitsAndMoreInFull) {
    const Row rows[] = {
        {"yyy", 3652060, "10000"},
        {"yy", 3652060, "00"},
        {"y", 3685092, "90"},
        {"yyyy-mm-dd", 3685092, "10090-06-09"},
        // Past 65535 the year is still whole, though split_date cannot hold it.
        {"ddd dd mmm yyy", 25566610, "Sat 01 Jan 70000"},
        {kDueDatePattern, 2147483647.0, "Mon 11, Jul 5879611"},
        {kDueDatePattern, std::numeric_limits<double>::infinity(), "Mon 11, Jul 5879611"},
    };
    for (const Row& row : rows) {
        expect_renders(row);
    }
}

// Such a day has zero for day, month and year. Number fields still print at their usual width, but
// names come out empty, so the due-date pattern leaves only its spaces, its comma, 00 and 0000.
TEST(RenderDate, WritesZerosAndNoNamesForDaysBelowOne) {
    const double values[] = {0,   0.5,    -0.5,   -1,     -13,
                             -146097, -2147483648.0, -1e300,
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::infinity()};
    for (const double value : values) {
        SCOPED_TRACE(testing::Message() << "value " << value);
        EXPECT_EQ(render_date(kDueDatePattern, value), " 00,  0000");
        EXPECT_EQ(render_date("d m y", value), "0 0 00");
        EXPECT_EQ(render_date("DDDD|MMMM|YYYY", value), "||0000");
    }
}

TEST(RenderDate, StopsAt255Characters) {
    // With 254 characters filled, one place is left, so the next piece shows whether output is cut
    // inside a piece.
    const std::string spaces(254, ' ');
    const struct {
        // These rows own their strings. Row holds only views, which would dangle once the
        // temporaries built in the table were gone.
        std::string pattern;
        double value;
        std::string text;
    } rows[] = {
        {std::string(300, ' '), 729183, std::string(255, ' ')},
        {std::string(255, ','), 729183, std::string(255, ',')},
        // The 256th character is dropped, and so is everything after it.
        {std::string(255, 'x') + "d", 729183, std::string(255, 'x')},
        {spaces + "x" + "ddd", 729183, spaces + "x"},
        {std::string(253, ' ') + "dd" + "DD", 729183, std::string(253, ' ') + "08"},
        // A piece that would run past the end is cut there.
        {spaces + "ddd", 729183, spaces + "S"},
        {spaces + "mm", 729183, spaces + "0"},
        {std::string(252, ' ') + "yyyy", 3685092, std::string(252, ' ') + "100"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(render_date(row.pattern, row.value), row.text)
            << "pattern of " << row.pattern.size() << " characters";
    }

    // A pattern of many runs ends in the middle of a day name.
    std::string pattern;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        pattern += "ddd ";
        expected += "Sun ";
    }
    // The 100 repeats make 400 characters. The 255 that remain are 63 groups of four plus three
    // more, so the text ends in Sun without its following space.
    expected.resize(kMaxRenderedLength);
    EXPECT_EQ(render_date(pattern, 729183), expected);
}

TEST(RenderDateTo, WritesTheSameTextAndNothingPastTheBuffer) {
    const Row rows[] = {
        {kDueDatePattern, 729183, "Sun 08, Jun 1997"},
        {kDueDatePattern, 3685092.5, "Fri 09, Jun 10090"},
        {"", 729183, ""},
    };
    for (const Row& row : rows) {
        // render_date_to is given no buffer size, so the caller must provide kMaxRenderedLength
        // bytes. The 16 extra bytes are there to reveal a write past that.
        std::array<char, kMaxRenderedLength + 16> buffer;
        buffer.fill('#');
        const std::size_t size = gestavo::render_date_to(buffer.data(), row.pattern, row.value);
        EXPECT_EQ(std::string_view(buffer.data(), size), row.text);
        // The byte after the text must keep its fill, which also shows that no terminating NUL is
        // written.
        EXPECT_EQ(buffer[size], '#');
    }

    std::array<char, kMaxRenderedLength + 16> buffer;
    buffer.fill('#');
    const std::string pattern(1000, 'D');  // one run: a single "Sun"
    EXPECT_EQ(gestavo::render_date_to(buffer.data(), pattern, 729183), 3u);
    const std::string long_pattern = std::string(600, '-') + "yyy";
    // ASSERT ends the test on a wrong size, before the checks that take the first
    // kMaxRenderedLength bytes as text. The yyy after 600 dashes must leave no trace.
    ASSERT_EQ(gestavo::render_date_to(buffer.data(), long_pattern, 729183), kMaxRenderedLength);
    EXPECT_EQ(std::string_view(buffer.data(), kMaxRenderedLength), std::string(255, '-'));
    for (std::size_t i = kMaxRenderedLength; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], '#') << "byte " << i;
    }
}

}  // namespace
