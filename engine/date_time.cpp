#include "date_time.h"

#include <chrono>
#include <cmath>

namespace mirvex {

namespace {

using namespace std::chrono;

using Seconds = duration<std::int64_t>;
using Days = duration<std::int64_t, std::ratio<86400>>;
// The Gregorian calendar repeats itself every 400 years, which are 146097
// days, a whole number of weeks. Whole eras are counted apart from the day
// within one, so that the standard calendar, which knows the years -32767 to
// 32767 only, serves any year.
using Eras = duration<std::int64_t, std::ratio<146097LL * 86400>>;
constexpr std::int64_t kYearsPerEra = 400;

constexpr sys_days kDayZero = year{1899} / December / 30;
constexpr std::int64_t kSecondsPerDay = Seconds{Days{1}}.count();

// Days since 30 December 1899 of a day counted from 1970-01-01.
std::int64_t SinceDayZero(Days unixDay) {
    return (unixDay - kDayZero.time_since_epoch()).count();
}

} // namespace

TDateTime DateTimeFromLocalSeconds(std::int64_t localSeconds) {
    const Seconds moment{localSeconds};
    const Days day = floor<Days>(moment);
    return static_cast<double>(SinceDayZero(day)) +
           static_cast<double>((moment - day).count()) / static_cast<double>(kSecondsPerDay);
}

CivilDateTime CivilFromLocalSeconds(std::int64_t localSeconds) {
    const Seconds moment{localSeconds};
    const Days day = floor<Days>(moment);
    const Eras era = floor<Eras>(day);
    const sys_days dayInEra{days{(day - era).count()}};
    const year_month_day date{dayInEra};
    const hh_mm_ss time{moment - day};

    CivilDateTime out;
    out.year = static_cast<int>(date.year()) + era.count() * kYearsPerEra;
    out.month = static_cast<int>(static_cast<unsigned>(date.month()));
    out.day = static_cast<int>(static_cast<unsigned>(date.day()));
    out.hour = static_cast<int>(time.hours().count());
    out.minute = static_cast<int>(time.minutes().count());
    out.second = static_cast<int>(time.seconds().count());
    // An era is a whole number of weeks: the day in it has the same weekday.
    out.dayOfWeek = static_cast<int>(weekday{dayInEra}.c_encoding());
    return out;
}

CivilDateTime CivilFromDateTime(TDateTime value) {
    const double day = std::floor(value);
    const auto seconds = static_cast<std::int64_t>(std::llround((value - day) * kSecondsPerDay));
    const std::int64_t unixDay =
        static_cast<std::int64_t>(day) + kDayZero.time_since_epoch().count();
    return CivilFromLocalSeconds(unixDay * kSecondsPerDay + seconds);
}

} // namespace mirvex
