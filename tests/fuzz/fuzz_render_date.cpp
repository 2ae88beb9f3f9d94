// SPDX-License-Identifier: GPL-3.0-or-later
// render_date with arbitrary patterns and values.
//
// The first byte chooses how the value is made: from a whole day number
// (four bytes) and one of the fractions the program produces, or from any
// eight bytes taken as a double (negative, huge, infinite, NaN). The rest
// is the pattern. For every input: at most 255 characters, and the same
// text from render_date and render_date_to. For days of the years 1 to
// 32767 and patterns made only of the runs the program defines (d, dd, ddd,
// m, mm, mmm, y, yy, yyy and longer, in either case, with spaces and
// commas), the text must also equal a rendering of our own through
// std::chrono.
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/date_format.h"

namespace {

using namespace std::chrono;

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Day 1 is 1 January of the year 1.
const sys_days kDayZero = sys_days(year(1) / January / 1) - days(1);
const std::int64_t kLastOracleDay = (sys_days(year(32767) / December / 31) - kDayZero).count();

std::string number(long value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*ld", width, value);
    return buffer;
}

bool lower_is(char c, char letter) { return (c | 0x20) == letter && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')); }

// The rendering of the day n by a pattern of defined runs only; false when
// the pattern holds anything else.
bool oracle(std::string_view pattern, std::int64_t n, std::string& out) {
    const year_month_day date{kDayZero + days(n)};
    const weekday wd{kDayZero + days(n)};
    out.clear();
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == ' ' || c == ',') {
            out += c;
            ++i;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        i += run;
        if (lower_is(c, 'd') && run <= 3) {
            const unsigned d = static_cast<unsigned>(date.day());
            out += run == 3 ? std::string(kDays[wd.c_encoding()]) : number(d, static_cast<int>(run));
        } else if (lower_is(c, 'm') && run <= 3) {
            const unsigned m = static_cast<unsigned>(date.month());
            out += run == 3 ? std::string(kMonths[m - 1]) : number(m, static_cast<int>(run));
        } else if (lower_is(c, 'y')) {
            const int y = static_cast<int>(date.year());
            out += run <= 2 ? number(y % 100, 2) : number(y, 4);
        } else {
            return false;
        }
    }
    if (out.size() > gestavo::kMaxRenderedLength) out.resize(gestavo::kMaxRenderedLength);
    return true;
}

[[noreturn]] void fail(const char* what, std::string_view pattern, double x, const std::string& got,
                       const std::string& want) {
    std::fprintf(stderr, "render_date: %s\n  pattern (%zu bytes) \"%.*s\"\n  value %.17g\n  got  \"%s\"\n  want \"%s\"\n",
                 what, pattern.size(), static_cast<int>(pattern.size()), pattern.data(), x, got.c_str(), want.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    double x;
    bool whole_day = false;
    std::int64_t n = 0;
    if (mode & 1) {
        if (size < 8) return 0;
        std::memcpy(&x, data, 8);
        data += 8;
        size -= 8;
    } else {
        if (size < 4) return 0;
        std::int32_t day;
        std::memcpy(&day, data, 4);
        data += 4;
        size -= 4;
        // The fractions the program makes (0 and 0.5), and values a hair
        // below the next midnight that still count as that day.
        static constexpr double kFractions[] = {0.0, 0.5, -1e-10, -4e-9, 0.25, 0.9999};
        const double fraction = kFractions[(mode >> 1) % std::size(kFractions)];
        x = static_cast<double>(day) + fraction;
        whole_day = true;
        n = day;
    }
    const std::string_view pattern(reinterpret_cast<const char*>(data), size);

    const std::string text = gestavo::render_date(pattern, x);
    if (text.size() > gestavo::kMaxRenderedLength) fail("longer than 255 characters", pattern, x, text, "");
    char buffer[gestavo::kMaxRenderedLength];
    const std::size_t length = gestavo::render_date_to(buffer, pattern, x);
    if (length > gestavo::kMaxRenderedLength || std::string(buffer, length) != text)
        fail("render_date_to differs from render_date", pattern, x, std::string(buffer, std::min(length, sizeof buffer)), text);

    if (whole_day && n >= 1 && n <= kLastOracleDay) {
        std::string want;
        if (oracle(pattern, n, want) && want != text) fail("a text other than the calendar's", pattern, x, text, want);
    }
    return 0;
}
