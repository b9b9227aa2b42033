/*
 * Builds date text by walking a pattern in which runs of d, M and y become fields, a slash becomes
 * the separator and quoted text is literal, then adds the time in a fixed order. The TDateTime
 * overloads convert to civil fields and join the same path. Everything is appended, so text
 * already in the output stays.
 */
#include "date_text.h"

#include "decimal_text.h"

#include <string_view>

namespace mirvex {

namespace {

// Gives 4 for "yyyy-MM" at 0. Inside the pattern the result is at least 1, which keeps
// AppendDate's loop moving.
std::size_t RunLength(std::string_view pattern, std::size_t at) {
    std::size_t end = at;
    while (end < pattern.size() && pattern[end] == pattern[at])
        ++end;
    return end - at;
}

void AppendDate(std::string& out, const CivilDateTime& when, const DateTextSettings& s) {
    const std::string_view pattern = s.shortDatePattern;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // For example, 'o''clock' comes out as o'clock: the doubled quote inside yields one quote
        // and the last one closes the literal. A quote left open takes in the rest of the pattern.
        if (c == '\'') {
            // Quoted literal; '' inside or outside quotes is one quote.
            ++i;
            if (i < pattern.size() && pattern[i] == '\'') {
                out.push_back('\'');
                ++i;
                continue;
            }
            while (i < pattern.size()) {
                if (pattern[i] == '\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                        out.push_back('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out.push_back(pattern[i++]);
            }
            continue;
        }
        if (c == '/') {
            out.append(s.dateSeparator);
            ++i;
            continue;
        }
        // Other characters, unknown letters included, are copied as they stand.
        if (c != 'd' && c != 'M' && c != 'y') {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t n = RunLength(pattern, i);
        i += n;
        // The run length picks the form: one or two letters give a number, three the short name,
        // more the long name. Months count from 1 and the name tables from 0, hence the
        // subtraction; dayOfWeek is used as an index directly. Neither is range-checked here.
        switch (c) {
        case 'd':
            if (n == 1)
                AppendDecimal(out, when.day, 1);
            else if (n == 2)
                AppendDecimal(out, when.day, 2);
            else if (n == 3)
                out.append(s.shortDayNames[static_cast<std::size_t>(when.dayOfWeek)]);
            else
                out.append(s.longDayNames[static_cast<std::size_t>(when.dayOfWeek)]);
            break;
        case 'M':
            if (n == 1)
                AppendDecimal(out, when.month, 1);
            else if (n == 2)
                AppendDecimal(out, when.month, 2);
            else if (n == 3)
                out.append(s.shortMonthNames[static_cast<std::size_t>(when.month - 1)]);
            else
                out.append(s.longMonthNames[static_cast<std::size_t>(when.month - 1)]);
            break;
        default: // 'y'
            // The remainder of a negative year is negative, so 100 is added and reduced again:
            // 2024 gives 24, and -1 gives 99.
            if (n <= 2)
                AppendDecimal(out, ((when.year % 100) + 100) % 100, 2);
            else
                AppendDecimal(out, when.year, 4);
            break;
        }
    }
}

void AppendTime(std::string& out, const CivilDateTime& when, const DateTextSettings& s) {
    int hour = when.hour;
    const std::string* designator = nullptr;
    if (s.twelveHourClock) {
        // Chosen before the hour is reduced, as afterwards morning and afternoon look alike. Hour
        // 0 becomes 12 with the am text, 12 stays 12 with pm, and 13 becomes 1 with pm.
        designator = hour < 12 ? &s.amDesignator : &s.pmDesignator;
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    // An empty designator is dropped along with its space, so no stray blank is left.
    const bool showDesignator = designator != nullptr && !designator->empty();
    if (showDesignator && s.designatorBeforeTime) {
        out.append(*designator);
        out.push_back(' ');
    }
    AppendDecimal(out, hour, s.leadingZeroHour ? 2 : 1);
    out.append(s.timeSeparator);
    AppendDecimal(out, when.minute, 2);
    out.append(s.timeSeparator);
    AppendDecimal(out, when.second, 2);
    if (showDesignator && !s.designatorBeforeTime) {
        out.push_back(' ');
        out.append(*designator);
    }
}

} // namespace

void AppendDateText(std::string& out, const CivilDateTime& when, const DateTextSettings& settings) {
    AppendDate(out, when, settings);
    // Exactly midnight shows the date alone; a single second past it brings the whole time.
    if (when.hour != 0 || when.minute != 0 || when.second != 0) {
        out.push_back(' ');
        AppendTime(out, when, settings);
    }
}

void AppendDateText(std::string& out, TDateTime when, const DateTextSettings& settings) {
    AppendDateText(out, CivilFromDateTime(when), settings);
}

std::string FormatDateText(const CivilDateTime& when, const DateTextSettings& settings) {
    std::string out;
    AppendDateText(out, when, settings);
    return out;
}

std::string FormatDateText(TDateTime when, const DateTextSettings& settings) {
    return FormatDateText(CivilFromDateTime(when), settings);
}

} // namespace mirvex
