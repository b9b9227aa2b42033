#pragma once

// The user's regional settings for dates and times, as the system keeps
// them, written the way the date texts read them (date_text.h).

#include <array>
#include <string>

namespace mirvex::platform {

struct LocaleTexts {
    // The short date: d, dd (day), ddd, dddd (day name), M, MM (month),
    // MMM, MMMM (month name), yy, yyyy (year); text in single quotes stands
    // for itself, and '/' for the date separator.
    std::string shortDatePattern;
    std::string dateSeparator;
    // The time with seconds: h, hh (12-hour clock), H, HH (24-hour clock),
    // mm (minutes), ss (seconds), tt (the morning or afternoon text); text
    // in single quotes stands for itself.
    std::string timeFormat;
    std::string amText;
    std::string pmText;
    // January first.
    std::array<std::string, 12> shortMonthNames;
    std::array<std::string, 12> longMonthNames;
    // Sunday first.
    std::array<std::string, 7> shortDayNames;
    std::array<std::string, 7> longDayNames;
};

// The settings of the user's locale as they stand now, in UTF-8.
LocaleTexts UserLocaleTexts();

} // namespace mirvex::platform
