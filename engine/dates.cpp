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
#include <cstring>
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

// Days of 400 Gregorian years, of which 97 are leap years, and of a common
// year.
constexpr std::uint32_t kDaysPer400Years = 146097;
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

struct Civil {
    std::uint32_t year = 0;
    std::uint32_t month = 0;
    std::uint32_t day = 0;
};

// Year, month and day of a day number; 0, 0, 0 below day 1.
//
// Counted from 1 March of the year 0, the leap day is the last day of its
// year, and every step below is one multiplication and a shift or two, with
// no loop and no branch: the method of Neri and Schneider, "Euclidean affine
// functions and their application to calendar algorithms" (2022). It gives
// what peeling off 400-year cycles, centuries, four-year groups, years and
// months one after the other gives, for every day from 1 to INT32_MAX.
constexpr Civil civil_from_day(std::int32_t day_no) noexcept {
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

// 1 (Sunday) to 7 (Saturday) for day numbers from 1. Day 7 is a Sunday, so
// the remainder by 7 is 0 on Sundays. C++'s % keeps the sign of the dividend,
// so days below 1 give 1 down to -5; no caller names a day from them.
constexpr int weekday_of(std::int32_t day_no) noexcept { return day_no % 7 + 1; }
static_assert(weekday_of(1) == 2 && weekday_of(729183) == 1);

constexpr std::array<std::string_view, 13> kMonthNames{
    "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 8> kDayNames{"",    "Sun", "Mon", "Tue",
                                                    "Wed", "Thu", "Fri", "Sat"};

// How rendering works. A pattern is read into pieces (DateFormat::Piece):
// up to eight literal characters, then at most one field. Each piece is
// written into a work buffer with a few fixed-size stores instead of a loop
// over characters: its literal characters as one 8-byte store whatever their
// number, a name as one 4-byte store, two digits as one 2-byte store from a
// table. Such a store may reach past the piece's own text; the next piece
// overwrites what lies beyond, and the work buffer has room for it after
// the last one. So no store is checked against the end: a rendering checks
// at most once per piece whether the text has reached kMaxRenderedLength,
// and cuts the text there at the end. The caller's buffer, or the string,
// only ever receives the text itself, in one copy.

using Op = DateFormat::Op;
using Piece = DateFormat::Piece;
constexpr std::size_t kLiteralChunk = DateFormat::kLiteralChunk;

// Every name but the empty entry 0 has exactly three letters.
constexpr std::size_t kNameLength = 3;

// The largest year that a day number up to INT32_MAX gives, 5879611, has
// seven digits.
constexpr std::size_t kMaxYearDigits = 7;
static_assert(civil_from_day(std::numeric_limits<std::int32_t>::max()).year < 10'000'000);

// The most that one piece stores from its start: its literal store, or its
// literal characters and then the longest field (a name's 4-byte store
// reaches less far than a year).
constexpr std::size_t kPieceReach = kLiteralChunk + kMaxYearDigits;

// A piece starts at most at kMaxRenderedLength - 1, or rendering would have
// stopped before it.
constexpr std::size_t kWorkLength = kMaxRenderedLength - 1 + kPieceReach;

// The names as 4-byte texts, so that each is written by one 4-byte store.
// Entry 0 is empty: four NULs, of which none is kept.
template <std::size_t N>
constexpr std::array<std::array<char, 4>, N> name_texts(
    const std::array<std::string_view, N>& names) {
    std::array<std::array<char, 4>, N> texts{};
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t k = 0; k < names[i].size(); ++k) {
            texts[i][k] = names[i][k];
        }
    }
    return texts;
}
constexpr auto kMonthTexts = name_texts(kMonthNames);
constexpr auto kDayTexts = name_texts(kDayNames);
static_assert([] {
    for (std::size_t i = 1; i < kMonthNames.size(); ++i) {
        if (kMonthNames[i].size() != kNameLength) return false;
    }
    for (std::size_t i = 1; i < kDayNames.size(); ++i) {
        if (kDayNames[i].size() != kNameLength) return false;
    }
    return kMonthNames[0].empty() && kDayNames[0].empty();
}());

// "00", "01", ... "99" in a row: the two digits of a value below 100 are the
// pair at twice the value, copied with one 2-byte store instead of a
// division and two stores.
constexpr std::array<char, 200> kTwoDigits = [] {
    std::array<char, 200> digits{};
    for (std::size_t value = 0; value < 100; ++value) {
        digits[2 * value] = static_cast<char>('0' + value / 10);
        digits[2 * value + 1] = static_cast<char>('0' + value % 10);
    }
    return digits;
}();

// The field a pattern character stands for, looked up in one step.
enum class Field : std::uint8_t { none, day, month, year };

constexpr std::array<Field, 256> kFieldOf = [] {
    std::array<Field, 256> field{};
    field['d'] = field['D'] = Field::day;
    field['m'] = field['M'] = Field::month;
    field['y'] = field['Y'] = Field::year;
    return field;
}();

constexpr Field field_of(char c) noexcept { return kFieldOf[static_cast<unsigned char>(c)]; }

// The field of a run of `run` characters of a letter.
constexpr Op field_op(Field field, std::size_t run) noexcept {
    switch (field) {
        case Field::day:
            return run == 1 ? Op::day : run == 2 ? Op::day_two : Op::day_name;
        case Field::month:
            return run == 1 ? Op::month : run == 2 ? Op::month_two : Op::month_name;
        case Field::year:
            return run <= 2 ? Op::year_two : Op::year_full;
        case Field::none:
            break;
    }
    return Op::none;
}

// The longest text a piece writes.
constexpr std::size_t max_length_of(const Piece& piece) noexcept {
    switch (piece.op) {
        case Op::none:
            return piece.literal_length;
        case Op::day_name:
        case Op::month_name:
            return piece.literal_length + kNameLength;
        case Op::year_full:
            return piece.literal_length + kMaxYearDigits;
        case Op::day:
        case Op::day_two:
        case Op::month:
        case Op::month_two:
        case Op::year_two:
            break;
    }
    return piece.literal_length + 2u;
}

// Reads the run of a letter d, m or y at `next`, in a pattern that stops
// before `stop`, and moves `next` past it: the letter and every character
// right after it that is the very same one. Gives the field of the run.
Op read_field(const char*& next, const char* stop) noexcept {
    const char* const first = next;
    while (++next != stop && *next == *first) {
    }
    return field_op(field_of(*first), static_cast<std::size_t>(next - first));
}

// Reads the piece that starts at `next` and moves `next` past it: the
// characters up to the next letter d, m or y, at most kLiteralChunk of them,
// then the run that letter opens, if any. Every piece takes at least one
// character.
Piece read_piece(const char*& next, const char* stop) noexcept {
    Piece piece;
    while (next != stop && piece.literal_length < kLiteralChunk && field_of(*next) == Field::none) {
        piece.literal[piece.literal_length++] = *next++;
    }
    if (next != stop && field_of(*next) != Field::none) {
        piece.op = read_field(next, stop);
    }
    return piece;
}

// The fields a rendering needs, worked out once before any piece is written.
struct RenderFields {
    explicit RenderFields(std::int32_t day_no) noexcept
        : civil(civil_from_day(day_no)),
          // Days below 1 have no weekday; index 0 is the tables' empty entry.
          // Other days are positive, so the remainder needs no sign fix.
          weekday(day_no >= 1 ? static_cast<std::uint32_t>(day_no) % 7 + 1 : 0) {}

    Civil civil;  // month 0, of a day below 1, likewise names the empty entry
    std::uint32_t weekday;
};

// The writers below store at `at` and give the position after their text.
// The position travels by value so that it stays in a register: a counter in
// memory would be reloaded after every store, since a char store may alias
// anything.

char* put_two_digits(char* at, std::uint32_t value) noexcept {
    std::memcpy(at, &kTwoDigits[2 * value], 2);
    return at + 2;
}

// A day or month number, below 100, without a leading zero.
char* put_number(char* at, std::uint32_t value) noexcept {
    if (value < 10) {
        *at = static_cast<char>('0' + value);
        return at + 1;
    }
    return put_two_digits(at, value);
}

// A name from one of the 4-byte tables: the empty entry 0 keeps nothing.
char* put_name(char* at, const std::array<char, 4>& text, std::uint32_t index) noexcept {
    std::memcpy(at, text.data(), 4);
    return at + (index != 0 ? kNameLength : 0);
}

// A year of five digits or more (up to kMaxYearDigits), written from its
// last digit back, two digits at a time. Only days past 31 December 9999
// come here, so it stays out of the rendering loop.
[[gnu::noinline]] char* put_long_year(char* at, std::uint32_t year) noexcept {
    std::size_t digits = 5;
    for (std::uint32_t rest = year / 100000; rest != 0; rest /= 10) {
        ++digits;
    }
    char* const after = at + digits;
    char* back = after;
    for (; year >= 100; year /= 100) {
        back -= 2;
        put_two_digits(back, year % 100);
    }
    // One or two digits are left.
    if (year >= 10) {
        put_two_digits(back - 2, year);
    } else {
        back[-1] = static_cast<char>('0' + year);
    }
    return after;
}

// A whole year, at least four digits.
char* put_year(char* at, std::uint32_t year) noexcept {
    if (year < 10000) [[likely]] {
        return put_two_digits(put_two_digits(at, year / 100), year % 100);
    }
    return put_long_year(at, year);
}

// One field, in a buffer with kMaxYearDigits characters of room from `at`.
// Inlined into each rendering loop, so that each field costs one jump
// through the table of the switch.
[[gnu::always_inline]] inline char* put_field(char* at, Op op, const RenderFields& date) noexcept {
    switch (op) {
        case Op::none:
            return at;
        case Op::day:
            return put_number(at, date.civil.day);
        case Op::day_two:
            return put_two_digits(at, date.civil.day);
        case Op::day_name:
            return put_name(at, kDayTexts[date.weekday], date.weekday);
        case Op::month:
            return put_number(at, date.civil.month);
        case Op::month_two:
            return put_two_digits(at, date.civil.month);
        case Op::month_name:
            return put_name(at, kMonthTexts[date.civil.month], date.civil.month);
        case Op::year_two:
            return put_two_digits(at, date.civil.year % 100);
        case Op::year_full:
            return put_year(at, date.civil.year);
    }
    return at;
}

// One piece, in a buffer with kPieceReach characters of room from `at`: its
// literal characters in one 8-byte store, whatever their number, then its
// field.
[[gnu::always_inline]] inline char* put_piece(char* at, const Piece& piece,
                                              const RenderFields& date) noexcept {
    std::memcpy(at, piece.literal.data(), kLiteralChunk);
    return put_field(at + piece.literal_length, piece.op, date);
}

// The text in a work buffer, cut at kMaxRenderedLength.
std::size_t cut_length(const char* work, const char* at) noexcept {
    const auto length = static_cast<std::size_t>(at - work);
    return length < kMaxRenderedLength ? length : kMaxRenderedLength;
}

// Renders x by a pattern into a work buffer of kWorkLength characters,
// reading the pattern as it goes; gives the text's length. Characters other
// than d, m and y are copied one at a time, straight from the pattern:
// gathering them into a piece first would have the piece's 8-byte load wait
// for the single-byte stores that filled it.
std::size_t render_work(char* work, std::string_view pattern, TDateTime x) noexcept {
    const RenderFields date(day_of(x));
    char* at = work;
    const char* const full = work + kMaxRenderedLength;
    const char* next = pattern.data();
    const char* const stop = next + pattern.size();
    while (next != stop && at < full) {
        if (field_of(*next) == Field::none) {
            *at++ = *next++;
        } else {
            at = put_field(at, read_field(next, stop), date);
        }
    }
    return cut_length(work, at);
}

}  // namespace

constinit const std::array<std::string_view, 13> short_month_names = kMonthNames;
constinit const std::array<std::string_view, 8> short_day_names = kDayNames;

std::int32_t day_of(TDateTime x) noexcept {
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
    char work[kWorkLength];
    const std::size_t length = render_work(work, pattern, x);
    std::memcpy(out, work, length);
    return length;
}

std::string render_date(std::string_view pattern, TDateTime x) {
    char work[kWorkLength];
    return std::string(work, render_work(work, pattern, x));
}

DateFormat::DateFormat(std::string_view pattern) {
    const char* next = pattern.data();
    const char* const stop = next + pattern.size();
    while (next != stop) {
        pieces_.push_back(read_piece(next, stop));
        max_length_ += max_length_of(pieces_.back());
    }
}

std::size_t DateFormat::render_work(char* work, TDateTime x) const noexcept {
    const RenderFields date(day_of(x));
    char* at = work;
    if (max_length_ <= kMaxRenderedLength) {
        // The longest text fits, so no piece can start past the end, and no
        // piece is checked.
        for (const Piece& piece : pieces_) {
            at = put_piece(at, piece, date);
        }
        return static_cast<std::size_t>(at - work);
    }
    const char* const full = work + kMaxRenderedLength;
    for (auto piece = pieces_.begin(); piece != pieces_.end() && at < full; ++piece) {
        at = put_piece(at, *piece, date);
    }
    return cut_length(work, at);
}

std::size_t DateFormat::render_to(char* out, TDateTime x) const noexcept {
    char work[kWorkLength];
    const std::size_t length = render_work(work, x);
    std::memcpy(out, work, length);
    return length;
}

std::string DateFormat::render(TDateTime x) const {
    // The string is made once from the finished text, with its exact size:
    // one allocation and one copy.
    char work[kWorkLength];
    return std::string(work, render_work(work, x));
}

}  // namespace gestavo
