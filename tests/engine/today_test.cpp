// SPDX-License-Identifier: GPL-3.0-or-later
// The local date of an instant, and today's date.
#include "engine/civil_date.h"
#include "engine/errors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

using gestavo::build_date;
using gestavo::local_date;

// Sets TZ for one test and puts the previous setting back afterwards. It
// does not call tzset: local_date has to notice the change itself.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        setenv("TZ", zone, 1);
    }
    ~TimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

// Seconds since 1970 straight from sys_seconds: system_clock::to_time_t
// would pass through nanoseconds, which overflow some 292 years away.
std::time_t instant(std::chrono::sys_days day, std::chrono::hours hour) {
    return static_cast<std::time_t>(std::chrono::sys_seconds{day + hour}.time_since_epoch().count());
}

TEST(LocalDate, GivesTheDateOfTheLocalTimeZone) {
    using namespace std::chrono;
    // 15 June 2026, 12:00 UTC: already 16 June on Kiritimati (UTC+14), still
    // 15 June in Pago Pago (UTC-11).
    const std::time_t noon = instant(sys_days{year{2026} / June / 15}, hours{12});
    const struct {
        const char* zone;
        double date;
    } rows[] = {
        {"Pacific/Kiritimati", build_date(2026, 6, 16)},
        {"Pacific/Pago_Pago", build_date(2026, 6, 15)},
        {"UTC", build_date(2026, 6, 15)},
        // Back to a zone with another date than the one before.
        {"Pacific/Kiritimati", build_date(2026, 6, 16)},
    };
    for (const auto& row : rows) {
        const TimeZone zone(row.zone);
        EXPECT_EQ(local_date(noon), row.date) << row.zone;
    }
}

TEST(LocalDate, RefusesInstantsOutsideTheYearsOneTo9999) {
    using namespace std::chrono;
    const TimeZone zone("UTC");
    EXPECT_EQ(local_date(instant(sys_days{year{9999} / December / 31}, hours{23})), 3652059);
    EXPECT_EQ(local_date(instant(sys_days{year{1} / January / 1}, hours{0})), 1);
    const std::time_t refused[] = {
        instant(sys_days{year{10000} / January / 1}, hours{0}),
        instant(sys_days{year{0} / December / 31}, hours{23}),
        instant(sys_days{year{-5000} / June / 1}, hours{0}),
        // 164 Gregorian cycles of 400 years from 1 June 1997: the years 67597
        // and -63603, which would pass as 2061 and 1933 if cut to 16 bits.
        instant(sys_days{year{1997} / June / 1} + days{164 * 146097}, hours{0}),
        instant(sys_days{year{1997} / June / 1} - days{164 * 146097}, hours{0}),
    };
    for (const std::time_t t : refused) {
        EXPECT_THROW(local_date(t), gestavo::EConvertError) << "instant " << t;
    }
}

TEST(Today, IsTheLocalDateOfTheSystemClock) {
    // Read the clock on both sides, and retry if midnight passes between them.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const double before = local_date(std::time(nullptr));
        const double today = gestavo::today();
        const double after = local_date(std::time(nullptr));
        if (before == after) {
            EXPECT_EQ(today, before);
            EXPECT_EQ(today, static_cast<double>(static_cast<long>(today)));
            return;
        }
    }
    FAIL() << "the date kept changing";
}

}  // namespace
