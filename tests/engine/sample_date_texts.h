#pragma once

// The date texts the regional-settings tests compare: one morning and one
// afternoon of a known day, as settings show them.

#include "date_text.h"

#include <string>

namespace mirvex::test {

// 3 May 2014 (a Saturday) at 09:05:08, and the same day at 15:05:08, with
// " | " between them.
inline std::string MorningAndAfternoon(const DateTextSettings& s) {
    CivilDateTime when;
    when.year = 2014;
    when.month = 5;
    when.day = 3;
    when.dayOfWeek = 6;
    when.hour = 9;
    when.minute = 5;
    when.second = 8;
    std::string texts = FormatDateText(when, s) + " | ";
    when.hour = 15;
    return texts + FormatDateText(when, s);
}

} // namespace mirvex::test
