#pragma once

#include "date_time.h"

#include <array>
#include <string>

namespace mirvex {

// The user's regional settings that shape a date text. The short date
// pattern uses the field symbols d, dd, ddd, dddd (day, day name), M, MM,
// MMM, MMMM (month, month name), yy and yyyy (year); text in single quotes
// stands for itself ('' is one quote), a slash stands for the date
// separator, and every other character stands for itself.
struct DateTextSettings {
    std::string shortDatePattern = "yyyy/M/d";
    std::string dateSeparator = "-";
    std::string timeSeparator = ":";
    bool twelveHourClock = false;
    bool leadingZeroHour = false;
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";
    bool designatorBeforeTime = false;
    // January first.
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
    // Sunday first.
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
};

// The date by the short date pattern, then, unless the time is exactly
// midnight, one blank and the time built from the clock settings: hours
// (two digits only with leadingZeroHour; 1-12 on a twelve-hour clock, with
// the morning or afternoon designator before or after it), minutes and
// seconds of two digits, joined by the time separator.
std::string FormatDateText(const CivilDateTime& when, const DateTextSettings& settings);
std::string FormatDateText(TDateTime when, const DateTextSettings& settings);

// The same, appended to `out`.
void AppendDateText(std::string& out, const CivilDateTime& when, const DateTextSettings& settings);
void AppendDateText(std::string& out, TDateTime when, const DateTextSettings& settings);

} // namespace mirvex
