// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/due_date.h"

namespace gestavo {

namespace {

// The cycle's difference from the standard cycle moves the date by half.
constexpr double kCycleAdjustmentDivisor = 2;

// Every due date is shown by this one pattern, so it is read into its
// pieces once, at the first call, rather than at every rendering.
const DateFormat& due_date_format() {
    static const DateFormat format(kDueDatePattern);
    return format;
}

}  // namespace

TDateTime due_date(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                   int reference_kind, std::int32_t cycle_length) {
    const TDateTime base = build_date(year, month, day);
    // Conversion to an unsigned type keeps the value modulo 2^16: -1 is 65535.
    const auto cycle = static_cast<std::uint16_t>(cycle_length);
    // The rule works from the first day of the last menstrual period. Every
    // term is a whole or half number far below 2^52, so the sums are exact.
    const TDateTime start =
        reference_kind == kReferenceLmp
            ? base + (cycle - kStandardCycleDays) / kCycleAdjustmentDivisor
            : base - kConceptionOffsetDays;
    return start + kPregnancyDays;
}

std::size_t due_date_text_to(char* out, std::uint16_t year, std::uint16_t month, std::uint16_t day,
                             int reference_kind, std::int32_t cycle_length) {
    return due_date_format().render_to(out, due_date(year, month, day, reference_kind, cycle_length));
}

std::string due_date_text(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                          int reference_kind, std::int32_t cycle_length) {
    return due_date_format().render(due_date(year, month, day, reference_kind, cycle_length));
}

}  // namespace gestavo
