// SPDX-License-Identifier: GPL-3.0-or-later
// The due-date rule: LMP + 280 days moved by half the cycle's difference
// from 28 days, or conception + 266 days.
#include "engine/due_date.h"
#include "engine/errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

using gestavo::build_date;
using gestavo::due_date;
using gestavo::due_date_text;

// Checks due_date and due_date_text against tables of reference dates, kinds and cycle lengths.
// The numeric tests compare day numbers, mainly as build_date plus an offset, while the text test
// compares the rendered day. Each row is an Inputs value that is streamed into the failure text,
// so a failing row can be told from its neighbours. The later tests cover whole groups of input:
// non-zero kinds, a cycle of 0, and dates that do not exist, which both functions must refuse with
// EConvertError.
constexpr int kLmp = 0;
constexpr int kConception = 1;

// The cycle is held in 32 bits so that a row can carry values such as 65536 + 28, of which
// due_date must count only the low half.
struct Inputs {
    std::uint16_t year;
    std::uint16_t month;
    std::uint16_t day;
    int kind;
    std::int32_t cycle;
};

std::ostream& operator<<(std::ostream& out, const Inputs& in) {
    return out << in.year << "-" << in.month << "-" << in.day << ", kind " << in.kind
               << ", cycle " << in.cycle;
}

// With a cycle of 21 the shift is (21 - 28) / 2 = -3.5, giving 280 - 3.5 = 276.5 days. A cycle of
// -1 reads as 65535, so the shift is 65507 / 2 = 32753.5.
TEST(DueDate, AddsTheRuleToTheReferenceDate) {
    const double lmp = build_date(1996, 9, 1);
    const struct {
        Inputs in;
        double due;
    } rows[] = {
        {{1996, 9, 1, kLmp, 28}, lmp + 280},
        {{1996, 9, 1, kLmp, 30}, lmp + 281},
        {{1996, 9, 1, kLmp, 29}, lmp + 280.5},
        {{1996, 9, 1, kLmp, 27}, lmp + 279.5},
        {{1996, 9, 1, kLmp, 21}, lmp + 276.5},
        {{1996, 9, 1, kLmp, 0}, lmp + 266},
        {{1996, 9, 1, kConception, 28}, lmp + 266},
        {{1996, 9, 1, kConception, 0}, lmp + 266},
        {{1996, 9, 1, kConception, 65535}, lmp + 266},
        // Only the low 16 bits of the cycle count, unsigned.
        {{1996, 9, 1, kLmp, 65535}, lmp + 280 + 32753.5},
        {{1996, 9, 1, kLmp, -1}, lmp + 280 + 32753.5},
        {{1996, 9, 1, kLmp, 65536 + 28}, lmp + 280},
        {{1996, 9, 1, kLmp, -65536 + 30}, lmp + 281},
        {{1996, 9, 1, kLmp, -65536}, lmp + 266},
        {{9999, 12, 31, kLmp, 65535}, 3652059 + 280 + 32753.5},
    };
    for (const auto& row : rows) {
        // Exact comparison of doubles works here because whole and half days have exact binary
        // forms.
        EXPECT_EQ(due_date(row.in.year, row.in.month, row.in.day, row.in.kind, row.in.cycle),
                  row.due)
            << row.in;
    }
}

// The fraction is dropped, not rounded: a cycle of 27 gives day 729182.5, shown as 7 June, and 29
// gives 729183.5, shown as 8 June.
TEST(DueDateText, ShowsTheDayOfTheDueDate) {
    const struct {
        Inputs in;
        std::string_view text;
    } rows[] = {
        {{1996, 9, 1, kLmp, 28}, "Sun 08, Jun 1997"},
        {{1996, 9, 1, kLmp, 30}, "Mon 09, Jun 1997"},
        // Half a day later shows the same day, half a day earlier the day before.
        {{1996, 9, 1, kLmp, 29}, "Sun 08, Jun 1997"},
        {{1996, 9, 1, kLmp, 27}, "Sat 07, Jun 1997"},
        {{1996, 9, 1, kLmp, 21}, "Wed 04, Jun 1997"},
        {{1996, 9, 1, kLmp, 0}, "Sun 25, May 1997"},
        {{1996, 9, 1, kLmp, -1}, "Sun 09, Feb 2087"},
        {{1996, 9, 1, kConception, 28}, "Sun 25, May 1997"},
        {{1996, 9, 1, kConception, 40}, "Sun 25, May 1997"},
        {{2000, 2, 29, kLmp, 28}, "Tue 05, Dec 2000"},
        {{2000, 2, 29, kConception, 28}, "Tue 21, Nov 2000"},
        {{1, 1, 1, kLmp, 0}, "Mon 24, Sep 0001"},
        {{9999, 12, 31, kLmp, 28}, "Fri 06, Oct 10000"},
        {{9999, 12, 31, kLmp, 65535}, "Fri 09, Jun 10090"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(due_date_text(row.in.year, row.in.month, row.in.day, row.in.kind, row.in.cycle),
                  row.text)
            << row.in;
    }
}

TEST(DueDate, CountsEveryKindButZeroAsConception) {
    // The low 16 bits of 1 << 20 are all zero, so a kind cut to 16 bits would pass for kLmp and
    // fail here.
    const int kinds[] = {1, 2, 3, -1, -2, 32767, -32768, 1 << 20};
    const std::int32_t cycles[] = {0, 21, 28, 29, 35, 65535, -1};
    for (const int kind : kinds) {
        for (const std::int32_t cycle : cycles) {
            EXPECT_EQ(due_date(1996, 9, 1, kind, cycle), build_date(1996, 9, 1) + 266)
                << "kind " << kind << ", cycle " << cycle;
        }
    }
}

// Both sides come to 266 days, since 280 + (0 - 28) / 2 = 266. The kind and cycle in these rows
// reach only the failure text; the calls pass their own.
TEST(DueDate, CycleZeroAsLmpEqualsTheSameDayAsConception) {
    const Inputs dates[] = {
        {1, 1, 1, 0, 0},     {1996, 9, 1, 0, 0},   {2000, 2, 29, 0, 0},
        {2024, 12, 31, 0, 0}, {9999, 12, 31, 0, 0},
    };
    for (const Inputs& d : dates) {
        EXPECT_EQ(due_date(d.year, d.month, d.day, kLmp, 0),
                  due_date(d.year, d.month, d.day, kConception, 28))
            << d;
        EXPECT_EQ(due_date_text(d.year, d.month, d.day, kLmp, 0),
                  due_date_text(d.year, d.month, d.day, kConception, 28))
            << d;
    }
}

TEST(DueDate, RefusesAReferenceThatIsNoDate) {
    const Inputs rows[] = {
        {1997, 2, 29, kLmp, 28}, {0, 1, 1, kConception, 28}, {10000, 1, 1, kLmp, 28},
        {1997, 13, 1, kLmp, 28}, {1997, 6, 0, kConception, 0},
    };
    for (const Inputs& in : rows) {
        SCOPED_TRACE(testing::Message() << in);
        // Both entry points must refuse the same input, so each row runs through the number and
        // the text.
        for (const bool as_text : {false, true}) {
            // A try block is used because the class name and message are checked too. An exception
            // of another type leaves the test body and fails it.
            try {
                if (as_text) {
                    due_date_text(in.year, in.month, in.day, in.kind, in.cycle);
                } else {
                    due_date(in.year, in.month, in.day, in.kind, in.cycle);
                }
                ADD_FAILURE() << "accepted";
            } catch (const gestavo::EConvertError& error) {
                EXPECT_EQ(error.class_name(), "EConvertError");
                EXPECT_EQ(error.message(), "Invalid argument to date encode");
            }
        }
    }
}

}  // namespace
