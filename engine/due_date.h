// SPDX-License-Identifier: GPL-3.0-or-later
// The due-date rule: the first day of the last menstrual period plus 280
// days, moved by half the difference of the cycle from 28 days; or the day
// of conception plus 266 days.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/civil_date.h"
#include "engine/date_format.h"

namespace gestavo {

// Index 0 of the reference list is "LMP"; every other index is "Conception".
inline constexpr int kReferenceLmp = 0;

inline constexpr double kPregnancyDays = 280;
inline constexpr double kConceptionOffsetDays = 14;
inline constexpr double kStandardCycleDays = 28;

// The pattern of every shown due date, as in "Sun 08, Jun 1997".
inline constexpr const char* kDueDatePattern = "ddd dd, mmm yyy";

// The due date for a reference date, the reference kind (the list's index)
// and the cycle length as the spin field's raw 32-bit value, of which only
// the low 16 bits count, unsigned. Throws EConvertError when the reference
// date is no date.
TDateTime due_date(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                   int reference_kind, std::int32_t cycle_length);

// due_date rendered by kDueDatePattern into out, which must hold
// kMaxRenderedLength characters; gives the length. Allocates nothing.
std::size_t due_date_text_to(char* out, std::uint16_t year, std::uint16_t month, std::uint16_t day,
                             int reference_kind, std::int32_t cycle_length);

// due_date rendered by kDueDatePattern.
std::string due_date_text(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                          int reference_kind, std::int32_t cycle_length);

}  // namespace gestavo
