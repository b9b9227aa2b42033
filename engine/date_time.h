#pragma once

#include <cstdint>

namespace mirvex {

// The engine's date-time value: days since 30 December 1899 (day 0), with the
// time of day as the fraction. Later moments compare greater. Unlike some
// older conventions the count runs on continuously before day 0, so the
// order of any two values is the order of their moments.
using TDateTime = double;

// A broken-down local date and time.
struct CivilDateTime {
    std::int64_t year = 1899;
    int month = 12; // 1-12
    int day = 30;   // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 6; // 0 Sunday ... 6 Saturday

    friend bool operator==(const CivilDateTime&, const CivilDateTime&) = default;
};

// Local seconds (seconds since 1970-01-01 00:00:00 local time) to the date
// value and to its broken-down parts.
TDateTime DateTimeFromLocalSeconds(std::int64_t localSeconds);
CivilDateTime CivilFromLocalSeconds(std::int64_t localSeconds);

// The broken-down parts of a date value, to the nearest second.
CivilDateTime CivilFromDateTime(TDateTime value);

} // namespace mirvex
