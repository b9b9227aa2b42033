#include "regional_settings.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace mirvex {
namespace {

struct LocaleCase {
    const char* locale;
    // 3 May 2014 at 09:05:08 and at 15:05:08.
    const char* morning;
    const char* afternoon;
};

class Regional : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(Regional, DateTextsFollowTheLocalesShortFormats) {
    const DateTextSettings s = DateTextSettingsOf(QLocale(QString::fromLatin1(GetParam().locale)));
    CivilDateTime when;
    when.year = 2014;
    when.month = 5;
    when.day = 3;
    when.dayOfWeek = 6;
    when.hour = 9;
    when.minute = 5;
    when.second = 8;
    EXPECT_EQ(FormatDateText(when, s), GetParam().morning);
    when.hour = 15;
    EXPECT_EQ(FormatDateText(when, s), GetParam().afternoon);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Regional,
    ::testing::Values(LocaleCase{"zh_CN", "2014/5/3 09:05:08", "2014/5/3 15:05:08"},
                      LocaleCase{"en_US", "5/3/14 9:05:08 AM", "5/3/14 3:05:08 PM"},
                      LocaleCase{"de_DE", "03.05.14 09:05:08", "03.05.14 15:05:08"},
                      LocaleCase{"C", "3 May 2014 09:05:08", "3 May 2014 15:05:08"}));

} // namespace
} // namespace mirvex
