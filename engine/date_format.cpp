// SPDX-License-Identifier: GPL-3.0-or-later
// Dates rendered by a pattern (the rules are in date_format.h).
//
// How rendering works. One reader (read_pieces) takes a pattern apart into
// pieces: up to eight literal characters, then at most one field. A
// DateFormat keeps every piece of its pattern; render_date reads a chunk of
// pieces into a fixed array on the stack, writes them, and reads on. Either
// way one writer (put_pieces) puts the text into a work buffer with a few
// fixed-size stores instead of loops over characters: a piece's literal
// characters as one 8-byte store whatever their number, a name as one 4-byte
// store, two digits as one 2-byte store from a table. Such a store may reach
// past the text written so far; what follows overwrites what lies beyond,
// and the work buffer has room for it after the last one. So no store is
// checked against the end: a rendering checks at most once per piece
// whether the text has reached kMaxRenderedLength, and not at all when the
// longest text of the pieces fits, and cuts the text there at the end. The
// caller's buffer, or the string, only ever receives the text itself, in
// one copy.
#include "engine/date_format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace gestavo {

namespace {

constexpr std::array<std::string_view, 13> kMonthNames{
    "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 8> kDayNames{"",    "Sun", "Mon", "Tue",
                                                    "Wed", "Thu", "Fri", "Sat"};

// Every name but the empty entry 0 has exactly three letters.
constexpr std::size_t kNameLength = 3;

// Most literal characters one piece holds, as many as one 8-byte store
// writes; a longer stretch of them takes several pieces.
constexpr std::size_t kLiteralChunk = 8;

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

// What a piece writes after its literal characters.
enum class Op : std::uint8_t {
    none,        // no field: the piece is literal characters only
    day,         // d: day of the month, one or two digits
    day_two,     // dd: day of the month, two digits
    day_name,    // ddd and longer: short day name
    month,       // m: month number, one or two digits
    month_two,   // mm: month number, two digits
    month_name,  // mmm and longer: short month name
    year_two,    // y, yy: year mod 100, two digits
    year_full,   // yyy and longer: the whole year, at least four digits
};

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

// One piece of a pattern: up to kLiteralChunk characters copied as they are,
// then at most one field. "ddd dd, mmm yyy" is four pieces: ddd, " dd",
// ", mmm" and " yyy". Reading starts each piece as PatternPiece{}, all zero;
// without member initialisers, a chunk of pieces on the stack is not cleared
// before it is read into.
struct PatternPiece {
    std::array<char, kLiteralChunk> literal;
    std::uint8_t literal_length;
    Op op;
};
static_assert(Op{} == Op::none);

// The longest text a piece writes.
constexpr std::size_t max_length_of(const PatternPiece& piece) noexcept {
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

// Most pieces one reading of a pattern gathers: render_date keeps them on
// the stack and reads a longer pattern in several rounds.
constexpr std::size_t kChunkPieces = 16;

// Pieces read from a pattern; the first `count` are read.
struct PieceChunk {
    std::array<PatternPiece, kChunkPieces> pieces;
    std::size_t count = 0;
};

// The one reader of patterns: reads the pattern from `next`, which stops
// before `stop`, into pieces, until the pattern ends or the chunk is full,
// and moves `next` past what it read. Each piece takes up to kLiteralChunk
// literal characters and then the field that follows them, if one does; the
// next character opens a new piece. A full chunk stops at the character that
// would open a new piece, so that the next reading goes on with exactly the
// pieces that one reading of the whole pattern would give.
void read_pieces(const char*& next, const char* stop, PieceChunk& chunk) noexcept {
    const char* at = next;
    PatternPiece* piece = chunk.pieces.data();
    PatternPiece* const last = piece + kChunkPieces;
    for (; at != stop && piece != last; ++piece) {
        *piece = PatternPiece{};
        std::uint8_t length = 0;
        do {
            if (field_of(*at) != Field::none) {
                piece->op = read_field(at, stop);
                break;
            }
            if (length == kLiteralChunk) {
                break;
            }
            piece->literal[length++] = *at;
        } while (++at != stop);
        piece->literal_length = length;
    }
    next = at;
    chunk.count = static_cast<std::size_t>(piece - chunk.pieces.data());
}

// The fields a rendering needs, worked out once before any piece is written.
struct RenderFields {
    explicit RenderFields(std::int32_t day_no) noexcept
        : civil(civil_from_day(day_no)),
          // Days below 1 have no weekday; index 0 is the tables' empty entry.
          // Other days are positive, so the remainder needs no sign fix.
          weekday(day_no >= 1 ? static_cast<std::uint32_t>(day_no) % 7 + 1 : 0) {}

    CivilDate civil;  // month 0, of a day below 1, likewise names the empty entry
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
[[gnu::always_inline]] inline char* put_piece(char* at, const PatternPiece& piece,
                                              const RenderFields& date) noexcept {
    std::memcpy(at, piece.literal.data(), kLiteralChunk);
    return put_field(at + piece.literal_length, piece.op, date);
}

// Writes pieces from `at`, in a work buffer of kWorkLength characters whose
// text is full at `full`; `max_length` is the longest text the pieces write.
// Gives the end of the text, cut at `full`. When the longest text fits, no
// piece is checked; else the text is checked before each piece, so a piece
// starts at most at kMaxRenderedLength - 1.
[[gnu::always_inline]] inline char* put_pieces(char* at, char* full, const PatternPiece* piece,
                                               const PatternPiece* end, std::size_t max_length,
                                               const RenderFields& date) noexcept {
    if (max_length <= static_cast<std::size_t>(full - at)) {
        for (; piece != end; ++piece) {
            at = put_piece(at, *piece, date);
        }
        return at;
    }
    for (; piece != end && at < full; ++piece) {
        at = put_piece(at, *piece, date);
    }
    return at < full ? at : full;
}

// Renders x by a pattern into a work buffer of kWorkLength characters; gives
// the text's length. The pattern is read a chunk of pieces at a time, each
// written before the next is read, until the pattern ends or the text is
// full.
std::size_t render_pattern(char* work, std::string_view pattern, TDateTime x) noexcept {
    const RenderFields date(day_of(x));
    char* at = work;
    char* const full = work + kMaxRenderedLength;
    const char* next = pattern.data();
    const char* const stop = next + pattern.size();
    PieceChunk chunk;
    while (next != stop && at < full) {
        read_pieces(next, stop, chunk);
        // The longest text of the chunk is not worked out: each piece is
        // checked instead, which costs less than the sum.
        at = put_pieces(at, full, chunk.pieces.data(), chunk.pieces.data() + chunk.count,
                        std::numeric_limits<std::size_t>::max(), date);
    }
    return static_cast<std::size_t>(at - work);
}

// Renders x by pieces read before into a work buffer of kWorkLength
// characters; gives the text's length. Inlined into DateFormat's renderings,
// which pass on their pieces without a call between.
[[gnu::always_inline]] inline std::size_t render_pieces(char* work, const PatternPiece* first,
                                                       const PatternPiece* end,
                                                       std::size_t max_length,
                                                       TDateTime x) noexcept {
    const RenderFields date(day_of(x));
    return static_cast<std::size_t>(
        put_pieces(work, work + kMaxRenderedLength, first, end, max_length, date) - work);
}

}  // namespace

// The pieces a DateFormat keeps.
struct DateFormat::Piece : PatternPiece {};

constinit const std::array<std::string_view, 13> short_month_names = kMonthNames;
constinit const std::array<std::string_view, 8> short_day_names = kDayNames;

std::size_t render_date_to(char* out, std::string_view pattern, TDateTime x) noexcept {
    char work[kWorkLength];
    const std::size_t length = render_pattern(work, pattern, x);
    std::memcpy(out, work, length);
    return length;
}

std::string render_date(std::string_view pattern, TDateTime x) {
    char work[kWorkLength];
    return std::string(work, render_pattern(work, pattern, x));
}

DateFormat::DateFormat(std::string_view pattern) {
    const char* next = pattern.data();
    const char* const stop = next + pattern.size();
    PieceChunk chunk;
    while (next != stop) {
        read_pieces(next, stop, chunk);
        for (std::size_t i = 0; i < chunk.count; ++i) {
            pieces_.push_back(Piece{chunk.pieces[i]});
            max_length_ += max_length_of(chunk.pieces[i]);
        }
    }
}

DateFormat::DateFormat(const DateFormat&) = default;
DateFormat::DateFormat(DateFormat&&) noexcept = default;
DateFormat& DateFormat::operator=(const DateFormat&) = default;
DateFormat& DateFormat::operator=(DateFormat&&) noexcept = default;
DateFormat::~DateFormat() = default;

std::size_t DateFormat::render_to(char* out, TDateTime x) const noexcept {
    char work[kWorkLength];
    const Piece* const first = pieces_.data();
    const std::size_t length = render_pieces(work, first, first + pieces_.size(), max_length_, x);
    std::memcpy(out, work, length);
    return length;
}

std::string DateFormat::render(TDateTime x) const {
    // The string is made once from the finished text, with its exact size:
    // one allocation and one copy.
    char work[kWorkLength];
    const Piece* const first = pieces_.data();
    return std::string(work, render_pieces(work, first, first + pieces_.size(), max_length_, x));
}

}  // namespace gestavo
