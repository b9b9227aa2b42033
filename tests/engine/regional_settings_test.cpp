/*
 * Checks the date settings taken from a locale by showing one morning and one afternoon time for
 * each table row and comparing the joined texts.
 */
#include "regional_settings.h"
#include "sample_date_texts.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <string>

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
    // Two times are needed: 9 o'clock shows whether the hour is padded to 09, and 15 o'clock
    // whether it stays 15 or becomes 3 PM, as in en_US.
    EXPECT_EQ(test::MorningAndAfternoon(s),
              std::string(GetParam().morning) + " | " + GetParam().afternoon);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Regional,
    ::testing::Values(LocaleCase{"zh_CN", "2014/5/3 09:05:08", "2014/5/3 15:05:08"},
                      LocaleCase{"en_US", "5/3/14 9:05:08 AM", "5/3/14 3:05:08 PM"},
                      LocaleCase{"de_DE", "03.05.14 09:05:08", "03.05.14 15:05:08"},
                      LocaleCase{"C", "3 May 2014 09:05:08", "3 May 2014 15:05:08"}));

} // namespace
} // namespace mirvex
