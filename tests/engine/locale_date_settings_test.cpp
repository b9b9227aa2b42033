// The date texts of the system's regional settings, without Qt: the
// settings as a system gives them (locale_texts.h) read into the engine's
// (locale_date_settings.h), and on this system their source, the C
// library's locale data.

#include "locale_date_settings.h"
#include "strftime_patterns.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace mirvex {
namespace {

// 3 May 2014 (a Saturday) at 09:05:08, and the same day at 15:05:08.
std::string MorningAndAfternoon(const DateTextSettings& s) {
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
    texts.shortMonthNames[4] = "5月";
    texts.longDayNames[6] = "星期六";
    EXPECT_EQ(MorningAndAfternoon(DateTextSettingsOf(texts)), c.expected) << c.what;
}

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

struct StrftimeCase {
    const char* format;
    const char* pattern;
};

TEST(PatternOfStrftime, ReadsTheCLibrarysConversions) {
    const StrftimeCase rows[] = {
        {"%m/%d/%y", "MM/dd/yy"},
        {"%Y年%m月%d日", "yyyy年MM月dd日"},
        {"%d.%m.%Y", "dd.MM.yyyy"},
        {"%-d/%-m/%Y", "d/M/yyyy"},
        {"%e %b %Y, %A", "d MMM yyyy, dddd"},
        {"%a %B %Ey", "ddd MMMM yy"},
        {"%D %F", "MM/dd/yy yyyy-MM-dd"},
        {"%H时%M分%S秒", "HH时mm分ss秒"},
        {"%T", "HH:mm:ss"},
        {"%k:%M:%S", "H:mm:ss"},
        {"%p %l:%M:%S", "tt h:mm:ss"},
        {"at %H o'clock%%", "'at 'HH' o''clock%'"},
        {"%R %Z", "HH:mm "}, // no field for the time zone
        {"%", ""},
    };
    for (const StrftimeCase& row : rows)
        EXPECT_EQ(platform::PatternOfStrftime(row.format), row.pattern) << row.format;
    EXPECT_EQ(platform::PatternOfStrftime("%r", "%I:%M:%S %p"), "hh:mm:ss tt");
    EXPECT_EQ(platform::PatternOfStrftime("%r"), "hh:mm:ss tt");
}

// Sets the locale variables for one test and puts them back after it.
class LocaleEnvironment {
public:
    LocaleEnvironment() {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (const char* value = std::getenv(kNames[i]))
                saved_[i] = value;
            ::unsetenv(kNames[i]);
        }
    }
    ~LocaleEnvironment() {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (saved_[i])
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    void Set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

private:
    static constexpr std::array<const char*, 4> kNames{"LC_ALL", "LC_TIME", "LANG", "LOCPATH"};
    std::array<std::optional<std::string>, 4> saved_;
};

// In the C locale, and in one the system does not have, dates show with
// the month's name and a 24-hour clock, as the window shows them there.
TEST(UserLocaleTexts, TheCLocaleAndAMissingOneShowTheMonthsName) {
    LocaleEnvironment environment;
    for (const char* name : {"", "C", "POSIX", "C.UTF-8", "xx_YY.UTF-8"}) {
        environment.Set("LANG", name);
        EXPECT_EQ(MorningAndAfternoon(DateTextSettingsOf(platform::UserLocaleTexts())),
                  "3 May 2014 09:05:08 | 3 May 2014 15:05:08")
            << name;
    }
    // LC_ALL comes before LC_TIME, which comes before LANG.
    environment.Set("LANG", "xx_YY.UTF-8");
    environment.Set("LC_TIME", "C");
    EXPECT_EQ(platform::UserLocaleTexts().shortDatePattern, "d MMM yyyy");
}

// The user's texts while LOCPATH is set, whose copy the C library's
// newlocale keeps for good.
platform::LocaleTexts TextsWithLocalePath() {
#if defined(__SANITIZE_ADDRESS__)
    const __lsan::ScopedDisabler keptByTheCLibrary;
#endif
    return platform::UserLocaleTexts();
}

// A Chinese locale in its own encoding, GB18030, made for the test from
// the C library's locale sources: its texts arrive in UTF-8.
TEST(UserLocaleTexts, ComeFromTheCLibraryInUtf8) {
    if (std::system("command -v localedef >/dev/null && test -f /usr/share/i18n/locales/zh_CN") !=
        0)
        GTEST_SKIP() << "needs localedef and the C library's zh_CN locale source";
    test::TempTree tree;
    const std::string make =
        "localedef -i zh_CN -f GB18030 '" + tree.Path("zh_CN.GB18030") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    LocaleEnvironment environment;
    environment.Set("LOCPATH", tree.Root());
    environment.Set("LC_TIME", "zh_CN.GB18030");

    const platform::LocaleTexts texts = TextsWithLocalePath();
    EXPECT_EQ(texts.longMonthNames[4], "五月");
    EXPECT_EQ(texts.shortDayNames[0], "日"); // Sunday first
    EXPECT_EQ(texts.longDayNames[6], "星期六");
    EXPECT_EQ(texts.amText, "上午");
    EXPECT_EQ(MorningAndAfternoon(DateTextSettingsOf(texts)),
              "2014年05月03日 09:05:08 | 2014年05月03日 15:05:08");
}

} // namespace
} // namespace mirvex
