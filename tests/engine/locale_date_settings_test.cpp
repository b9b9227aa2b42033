// The date texts of the system's regional settings, without Qt: the
// settings as a system gives them (locale_texts.h) read into the engine's
// (locale_date_settings.h). Their source on POSIX systems, the C library's
// locale data, is tested in c_library_locale_test.cpp.

#include "locale_date_settings.h"
#include "sample_date_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvex {
namespace {

using test::MorningAndAfternoon;

// Fills a LocaleTexts as a system might report it, converts it with DateTextSettingsOf and
// compares the text that MorningAndAfternoon makes from the result. Each row varies the date
// pattern, date separator and time format; names and designators are the same for all. The
// expected text holds a morning and an afternoon time of 3 May 2014, joined by " | ", so 12-hour
// and 24-hour clocks can be told apart.
struct SettingsCase {
    const char* what;
    const char* datePattern;
    const char* dateSeparator;
    const char* timeFormat;
    const char* expected;
};

class LocaleDateSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(LocaleDateSettings, ShapeTheDateTexts) {
    const SettingsCase& c = GetParam();
    platform::LocaleTexts texts;
    texts.shortDatePattern = c.datePattern;
    texts.dateSeparator = c.dateSeparator;
    texts.timeFormat = c.timeFormat;
    texts.amText = "上午";
    texts.pmText = "下午";
    // Indexes start at 0, with January and Sunday: 4 is May and 6 is Saturday, the month and
    // weekday of the sample date.
    texts.shortMonthNames[4] = "5月";
    texts.longDayNames[6] = "星期六";
    EXPECT_EQ(MorningAndAfternoon(DateTextSettingsOf(texts)), c.expected) << c.what;
}

// A "/" in the pattern stands for the date separator: "yyyy/MM/dd" with "-" gives 2014-05-03.
// Quoted text is kept, except that a time with a mark after each of its three parts comes out with
// colons.
INSTANTIATE_TEST_SUITE_P(
    Table, LocaleDateSettings,
    ::testing::Values(SettingsCase{"zh-CN", "yyyy/M/d", "/", "H:mm:ss",
                                   "2014/5/3 9:05:08 | 2014/5/3 15:05:08"},
                      SettingsCase{"en-US", "M/d/yyyy", "/", "h:mm:ss tt",
                                   "5/3/2014 9:05:08 上午 | 5/3/2014 3:05:08 下午"},
                      SettingsCase{"de-DE", "dd.MM.yyyy", ".", "HH:mm:ss",
                                   "03.05.2014 09:05:08 | 03.05.2014 15:05:08"},
                      SettingsCase{"the designator first", "yyyy/M/d", "/", "tt hh:mm:ss",
                                   "2014/5/3 上午 09:05:08 | 2014/5/3 下午 03:05:08"},
                      SettingsCase{"a 12-hour clock without designator", "yyyy/M/d", "/", "h:mm:ss",
                                   "2014/5/3 9:05:08 | 2014/5/3 3:05:08"},
                      SettingsCase{"the user's own separators", "yyyy/MM/dd", "-", "HH.mm.ss",
                                   "2014-05-03 09.05.08 | 2014-05-03 15.05.08"},
                      SettingsCase{"quoted text", "yyyy'年'M'月'd'日' dddd", "/", "HH'h'mm'h'ss",
                                   "2014年5月3日 星期六 09h05h08 | 2014年5月3日 星期六 15h05h08"},
                      SettingsCase{"hours, minutes and seconds marked each", "d MMM yy", "/",
                                   "HH'时'mm'分'ss'秒'", "3 5月 14 09:05:08 | 3 5月 14 15:05:08"},
                      SettingsCase{"nothing from the system", "", "", "",
                                   "2014-5-3 9:05:08 | 2014-5-3 15:05:08"}));

} // namespace
} // namespace mirvex
