// The regional settings' source on POSIX systems: the C library's locale
// data, its strftime formats read as the patterns of locale_texts.h, and
// the locale variables that choose it.

#include "locale_date_settings.h"
#include "sample_date_texts.h"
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

using test::MorningAndAfternoon;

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
