#include "date_time.h"

#include <cmath>

namespace mirvex {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 1970-01-01 counted from 1899-12-30.
constexpr std::int64_t kUnixEpochDay = 25569;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (the well-known
// era-based algorithm: 400-year eras of 146097 days).
std::int64_t DaysSinceUnixEpoch(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (m + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromUnixDays(std::int64_t z, CivilDateTime& out) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    out.year = yoe + era * 400 + (out.month <= 2 ? 1 : 0);
}

} // namespace

std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    return DaysSinceUnixEpoch(year, month, day) + kUnixEpochDay;
}

TDateTime DateTimeFromLocalSeconds(std::int64_t localSeconds) {
    const std::int64_t unixDay = FloorDiv(localSeconds, kSecondsPerDay);
    const std::int64_t secondOfDay = localSeconds - unixDay * kSecondsPerDay;
    return static_cast<double>(unixDay + kUnixEpochDay) +
           static_cast<double>(secondOfDay * 1000) / static_cast<double>(kSecondsPerDay * 1000);
}

CivilDateTime CivilFromLocalSeconds(std::int64_t localSeconds) {
    CivilDateTime out;
    const std::int64_t unixDay = FloorDiv(localSeconds, kSecondsPerDay);
    std::int64_t secondOfDay = localSeconds - unixDay * kSecondsPerDay;
    CivilFromUnixDays(unixDay, out);
    out.hour = static_cast<int>(secondOfDay / 3600);
    secondOfDay %= 3600;
    out.minute = static_cast<int>(secondOfDay / 60);
    out.second = static_cast<int>(secondOfDay % 60);
    // 1970-01-01 was a Thursday.
    out.dayOfWeek = static_cast<int>(((unixDay % 7) + 7 + 4) % 7);
    return out;
}

CivilDateTime CivilFromDateTime(TDateTime value) {
    const double day = std::floor(value);
    const auto seconds = static_cast<std::int64_t>(std::llround((value - day) * kSecondsPerDay));
    const auto unixDay = static_cast<std::int64_t>(day) - kUnixEpochDay;
    return CivilFromLocalSeconds(unixDay * kSecondsPerDay + seconds);
}

} // namespace mirvex
