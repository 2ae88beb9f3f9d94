// Calendar dates as day numbers: day 1 is Monday 1 January of the year 1,
// and the Gregorian leap-year rule holds for every year from 1 on.
//
// The public functions take and give 16-bit fields, as the window's controls
// do. Inside, fields are unsigned 32-bit, so that any day up to INT32_MAX
// (11 July 5879611) splits and renders without overflow, and divisions by
// constants need no sign corrections.
#include "engine/dates.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>

#include "engine/errors.h"

namespace gestavo {

namespace {

constexpr const char* kDateEncodeError = "Invalid argument to date encode";

// Half a millisecond as a fraction of a day (86 400 000 ms, so 1/172 800 000).
// day_of adds it before truncating, so a value a hair below midnight, as
// time arithmetic leaves behind, still counts as the day that follows.
constexpr double kHalfMillisecond = 1.0 / 172800000.0;

// Day counts of the Gregorian cycles. 400 years hold 97 leap days. A century
// is counted without the leap day of its last year: only every fourth
// century year is leap, and its leap day is the 400-year cycle's last day,
// handled on its own. Four years hold one leap day.
constexpr std::uint32_t kDaysPer400Years = 146097;
constexpr std::uint32_t kDaysPer100Years = 36524;
constexpr std::uint32_t kDaysPer4Years = 1461;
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
// the whole year, so that every month has a next start.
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

// The month of the day n (from 0) of a year. Months have 28 to 31 days, so
// n / 32 + 1 is either the month or the one before it, and one comparison
// with the start of the next month settles which. This gives what walking
// the months one by one gives, without the walk's hard-to-predict loop.
constexpr std::uint32_t month_of_day_of_year(bool leap_year, std::uint32_t n) noexcept {
    const auto& before = kDaysBeforeMonth[leap_year];
    const std::uint32_t month = n / 32 + 1;
    return month + (n >= before[month + 1]);
}
static_assert([] {
    for (const bool leap_year : {false, true}) {
        std::uint32_t month = 1;
        std::uint32_t passed = 0;  // days of `month` before n
        for (std::uint32_t n = 0; n < kDaysBeforeMonth[leap_year][13]; ++n, ++passed) {
            if (passed == kMonthLengths[leap_year][month]) {
                ++month;
                passed = 0;
            }
            if (month_of_day_of_year(leap_year, n) != month) {
                return false;
            }
        }
    }
    return true;
}());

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

struct Civil {
    std::uint32_t year = 0;
    std::uint32_t month = 0;
    std::uint32_t day = 0;
};

// Year, month and day of a day number; 0, 0, 0 below day 1. Peels off whole
// 400-year cycles, then centuries, four-year groups and years, counting from
// the start of a cycle (1 January of the years 1, 401, ...), so that the
// leap day of each step sits at its very end.
constexpr Civil civil_from_day(std::int32_t day_no) noexcept {
    if (day_no < 1) {
        return {};
    }
    auto n = static_cast<std::uint32_t>(day_no - 1);  // days since 1 January 1
    std::uint32_t year = 1;

    // Whole 400-year cycles: one division gives what repeated subtraction would.
    year += 400 * (n / kDaysPer400Years);
    n %= kDaysPer400Years;

    // Four 36524-day centuries leave one day over: 31 December of the cycle's
    // last year, a leap year. Count it as day 36524 of the fourth century.
    std::uint32_t q = n / kDaysPer100Years;
    n %= kDaysPer100Years;
    if (q == 4) {
        q = 3;
        n += kDaysPer100Years;
    }
    year += 100 * q;

    q = n / kDaysPer4Years;
    n %= kDaysPer4Years;
    year += 4 * q;

    // Likewise four 365-day years leave the leap day of the group's last year.
    q = n / kDaysPerYear;
    n %= kDaysPerYear;
    if (q == 4) {
        q = 3;
        n += kDaysPerYear;
    }
    year += q;

    // n is now the day of the year from 0.
    const bool leap_year = leap(year);
    const std::uint32_t month = month_of_day_of_year(leap_year, n);
    return {year, month, n - kDaysBeforeMonth[leap_year][month] + 1};
}
static_assert(civil_from_day(729183).year == 1997 && civil_from_day(729183).month == 6 &&
              civil_from_day(729183).day == 8);
static_assert(civil_from_day(3652060).year == 10000 && civil_from_day(3652060).day == 1);
static_assert(civil_from_day(std::numeric_limits<std::int32_t>::max()).year == 5879611);

// 1 (Sunday) to 7 (Saturday) for day numbers from 1. Day 7 is a Sunday, so
// the remainder by 7 is 0 on Sundays. C++'s % keeps the sign of the dividend,
// so days below 1 give 1 down to -5; no caller names a day from them.
constexpr int weekday_of(std::int32_t day_no) noexcept { return day_no % 7 + 1; }
static_assert(weekday_of(1) == 2 && weekday_of(729183) == 1);

constexpr std::array<std::string_view, 13> kMonthNames{
    "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 8> kDayNames{"",    "Sun", "Mon", "Tue",
                                                    "Wed", "Thu", "Fri", "Sat"};

// The field a pattern character stands for, looked up in one step.
enum class Field : std::uint8_t { none, day, month, year };

constexpr std::array<Field, 256> kFieldOf = [] {
    std::array<Field, 256> field{};
    field['d'] = field['D'] = Field::day;
    field['m'] = field['M'] = Field::month;
    field['y'] = field['Y'] = Field::year;
    return field;
}();

// The writers below fill the caller's buffer up to `end`: each takes the next
// free position and gives the one after what it wrote. A character past the
// end is dropped, so a piece that runs past it is cut there. The position
// travels by value rather than in a shared counter so that it stays in a
// register: a counter in memory would be reloaded after every character
// stored, since a char store may alias anything.
char* put_char(char* at, const char* end, char c) noexcept {
    if (at != end) {
        *at++ = c;
    }
    return at;
}

char* put_text(char* at, const char* end, std::string_view text) noexcept {
    for (const char c : text) {
        at = put_char(at, end, c);
    }
    return at;
}

// value below 100 as two digits, a leading zero included.
char* put_two_digits(char* at, const char* end, std::uint32_t value) noexcept {
    at = put_char(at, end, static_cast<char>('0' + value / 10));
    return put_char(at, end, static_cast<char>('0' + value % 10));
}

// A day or month number, below 100: one digit or two for a run of one,
// always two for a run of two.
char* put_small_number(char* at, const char* end, std::uint32_t value, std::size_t run) noexcept {
    if (run == 1 && value < 10) {
        return put_char(at, end, static_cast<char>('0' + value));
    }
    return put_two_digits(at, end, value);
}

// A whole year, at least four digits. Years below 10000 go two digits at a
// time; longer ones digit by digit.
char* put_year(char* at, const char* end, std::uint32_t year) noexcept {
    if (year < 10000) {
        return put_two_digits(put_two_digits(at, end, year / 100), end, year % 100);
    }
    std::array<char, 10> digits;  // 4294967295 has ten digits
    std::size_t count = 0;        // digits[0] is the last digit
    do {
        digits[count++] = static_cast<char>('0' + year % 10);
        year /= 10;
    } while (year != 0);
    while (count != 0) {
        at = put_char(at, end, digits[--count]);
    }
    return at;
}

// The fields a rendering needs, worked out once before the pattern is read.
struct RenderFields {
    explicit RenderFields(std::int32_t day_no) noexcept
        : civil(civil_from_day(day_no)),
          // Days below 1 have no weekday; index 0 is the table's empty entry.
          day_name(kDayNames[day_no >= 1 ? static_cast<std::size_t>(weekday_of(day_no)) : 0]),
          // Month 0, of a day below 1, is likewise the empty entry.
          month_name(kMonthNames[civil.month]) {}

    Civil civil;
    std::string_view day_name;
    std::string_view month_name;
};

}  // namespace

constinit const std::array<std::string_view, 13> short_month_names = kMonthNames;
constinit const std::array<std::string_view, 8> short_day_names = kDayNames;

std::int32_t day_of(TDateTime x) noexcept {
    const double shifted = x + kHalfMillisecond;
    // Converting a double outside the int32 range is undefined, so clamp
    // first. Truncation maps (-2^31 - 1, 2^31) into the range; NaN fails
    // every comparison and is caught first.
    if (std::isnan(shifted)) {
        return 0;
    }
    if (!(shifted < 2147483648.0)) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (!(shifted > -2147483649.0)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(shifted);
}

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
    const Civil civil = civil_from_day(day_of(x));
    // A year past 65535 wraps here, as documented; render_date uses the
    // 32-bit year instead.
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
    // wrap into a valid one.
    const long long year = local.tm_year + 1900LL;
    if (year < 1 || year > 9999) {
        throw EConvertError(kDateEncodeError);
    }
    return build_date(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(local.tm_mon + 1),
                      static_cast<std::uint16_t>(local.tm_mday));
}

TDateTime today() { return local_date(std::time(nullptr)); }

// Pattern rules. A letter d, m or y, in either case, opens a run of that very
// character (so "dD" is two runs); the run's letter and length choose what is
// written:
//   d      day of the month          dd   the same, two digits
//   ddd    short day name ("Sun"); longer runs of d write the same
//   m      month number              mm   the same, two digits
//   mmm    short month name ("Jun"); longer runs of m write the same
//   y, yy  year mod 100, two digits
//   yyy    the whole year, at least four digits; longer runs the same
// Every other character, space and comma among them, is copied as it is.
// Numbers never lose digits to the minimum: the year 10090 is "10090". A
// value whose day is below 1 writes its numbers as 0 and its names as empty
// text. The text stops at kMaxRenderedLength characters.
std::size_t render_date_to(char* out, std::string_view pattern, TDateTime x) noexcept {
    const RenderFields date(day_of(x));
    char* at = out;
    char* const end = out + kMaxRenderedLength;

    const char* next = pattern.data();
    const char* const stop = next + pattern.size();
    while (next != stop && at != end) {
        const char c = *next;
        const Field field = kFieldOf[static_cast<unsigned char>(c)];
        if (field == Field::none) {
            *at++ = c;
            ++next;
            continue;
        }
        const char* const first = next;
        while (++next != stop && *next == c) {
        }
        const auto run = static_cast<std::size_t>(next - first);
        switch (field) {
            case Field::day:
                at = run >= 3 ? put_text(at, end, date.day_name)
                              : put_small_number(at, end, date.civil.day, run);
                break;
            case Field::month:
                at = run >= 3 ? put_text(at, end, date.month_name)
                              : put_small_number(at, end, date.civil.month, run);
                break;
            case Field::year:
                at = run <= 2 ? put_two_digits(at, end, date.civil.year % 100)
                              : put_year(at, end, date.civil.year);
                break;
            case Field::none:
                break;
        }
    }
    return static_cast<std::size_t>(at - out);
}

std::string render_date(std::string_view pattern, TDateTime x) {
    char buffer[kMaxRenderedLength];
    const std::size_t size = render_date_to(buffer, pattern, x);
    return std::string(buffer, size);
}

}  // namespace gestavo
