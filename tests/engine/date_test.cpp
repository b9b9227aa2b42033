/*
 * Checks the steps that turn a file's time into text: seconds of local time become a date value, a
 * double that counts days and holds the time of day as its fraction; that value is split into
 * year, month, day, time and weekday; and these parts are written by regional settings. The
 * conversions are held against fixed tables in both directions, so an error in one cannot hide
 * behind the same error in the other. Rounding to even seconds is tried on plain numbers first,
 * then on real files in a temporary folder. All but one of the text cases build their dates
 * through the conversion tested above them.
 */
#include "date_text.h"
#include "date_time.h"
#include "file_facts.h"
#include "path_shortcuts.h"
#include "temp_tree.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace mirvex {
namespace {

using test::FileDateOf;

// Day 61 shows that 1900 is not taken for a leap year: with 30 December 1899 as 0, 1 January 1900
// is 2, 1 February is 33, and 28 days later 1 March is 61. A 29 February would make it 62.
TEST(DateValue, CountsDaysFrom30December1899) {
    // Whole days and the dates they stand for, both ways.
    const struct {
        std::int64_t days;
        std::int64_t year;
        int month;
        int day;
    } rows[] = {
        {0, 1899, 12, 30},
        {61, 1900, 3, 1},
        {42156, 2015, 6, 1},
        {25569, 1970, 1, 1},
        {-1, 1899, 12, 29},
        // Beyond the years a calendar library usually knows, both ways.
        {35830351, 100000, 3, 1},
        {-18956084, -50000, 1, 1},
    };
    for (const auto& row : rows) {
        const CivilDateTime civil = CivilFromDateTime(static_cast<double>(row.days));
        EXPECT_EQ(civil.year, row.year) << row.days;
        EXPECT_EQ(civil.month, row.month) << row.days;
        EXPECT_EQ(civil.day, row.day) << row.days;
        // 25569 is the date value of 1 January 1970, so taking it off leaves days since then, and
        // 86400 turns them into seconds: day -1 becomes -25570 * 86400 = -2209248000.
        EXPECT_DOUBLE_EQ(DateTimeFromLocalSeconds((row.days - 25569) * 86400),
                         static_cast<double>(row.days));
    }
    // 1 June 2015 13:45:30.
    const std::int64_t local = (42156 - 25569) * 86400LL + 13 * 3600 + 45 * 60 + 30;
    // 13:45:30 is 49530 seconds into the day, so the fraction is 49530 / 86400. Before day 0 the
    // fraction still counts forward from midnight, which makes the value below about -0.0000116.
    EXPECT_DOUBLE_EQ(DateTimeFromLocalSeconds(local), 42156.0 + 49530.0 / 86400.0);
    // One second before day 0 lies in day -1, late in the evening.
    EXPECT_DOUBLE_EQ(DateTimeFromLocalSeconds(-2209161601), -1.0 + 86399.0 / 86400.0);
}

// Local seconds and the broken-down date and time they stand for, any year:
// before 1970 the day is found by rounding down, not towards zero.
struct CivilCase {
    // Becomes part of the test's name through the generator at the end of the table, so it must be
    // unique there and made of letters and digits.
    const char* name;
    std::int64_t localSeconds;
    // The day of the week counts from Sunday as 0; 1 January 1970, a Thursday, has 4.
    CivilDateTime civil; // year, month, day, hour, minute, second, day of week
};

class CivilParts : public ::testing::TestWithParam<CivilCase> {};

TEST_P(CivilParts, AreFoundForAnyYearAndSurviveTheDateValue) {
    const CivilCase& c = GetParam();
    EXPECT_EQ(CivilFromLocalSeconds(c.localSeconds), c.civil);
    // Most fractions of 86400 have no exact double, so the way back must find the nearest second;
    // cutting off could lose one. Even at day 35830351 neighbouring doubles lie only about 0.6
    // milliseconds apart, which leaves the second certain.
    EXPECT_EQ(CivilFromDateTime(DateTimeFromLocalSeconds(c.localSeconds)), c.civil);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CivilParts,
    ::testing::Values(CivilCase{"UnixDayZero", 0, {1970, 1, 1, 0, 0, 0, 4}},
                      CivilCase{"OneSecondBefore1970", -1, {1969, 12, 31, 23, 59, 59, 3}},
                      CivilCase{"DayZero", -2209161600, {1899, 12, 30, 0, 0, 0, 6}},
                      CivilCase{"JustBeforeDayZero", -2209161601, {1899, 12, 29, 23, 59, 59, 5}},
                      CivilCase{"LeapDayOf1600", -11670912002, {1600, 2, 29, 23, 59, 58, 2}},
                      CivilCase{"LeapDayOf2000", 951808089, {2000, 2, 29, 7, 8, 9, 2}},
                      CivilCase{"ASunday", 1399161600, {2014, 5, 4, 0, 0, 0, 0}},
                      CivilCase{"LastSecondOf2107", 4354819198, {2107, 12, 31, 23, 59, 58, 6}},
                      CivilCase{"Start2400", 13569465602, {2400, 1, 1, 0, 0, 2, 6}},
                      CivilCase{"Year9999", 253402218124, {9999, 12, 31, 1, 2, 4, 5}},
                      CivilCase{"Year100000", 3093533208000, {100000, 3, 1, 12, 0, 0, 3}},
                      CivilCase{"YearMinus50000", -1640014819200, {-50000, 1, 1, 0, 0, 0, 6}}),
    [](const ::testing::TestParamInfo<CivilCase>& row) { return row.param.name; });

TEST(LocalFileDate, RoundsDownToAnEvenSecondAndAddsTheOffset) {
    const std::int64_t even = test::UtcSeconds(2014, 5, 3, 9, 5, 8);
    // An odd second falls back to the even one before it: 9:05:09 gives 9:05:08, while 9:05:07
    // gives 9:05:06 and so an earlier date.
    EXPECT_EQ(LocalFileDate(even + 1, 0), LocalFileDate(even, 0));
    EXPECT_LT(LocalFileDate(even - 1, 0), LocalFileDate(even, 0));
    // The offset is in seconds and is added to UTC, so 9:05:08 becomes 17:05:08. It is itself even
    // here, so it cannot change the rounding.
    EXPECT_EQ(LocalFileDate(even, 8 * 3600), DateTimeFromLocalSeconds(even + 8 * 3600));
    // Before 1970 as well: -1 rounds down to -2.
    EXPECT_EQ(LocalFileDate(-1, 0), DateTimeFromLocalSeconds(-2));
}

TEST(FileDateOf, GivesADateForAnyYearAndNothingForAFileThatDoesNotOpen) {
    test::TempTree tree;
    const auto old = tree.Write("1970", "x", test::UtcSeconds(1970, 1, 1, 0, 0, 1));
    const auto late = tree.Write("2150", "x", test::UtcSeconds(2150, 7, 1, 12, 0, 0));
    // Reading an empty optional is undefined, so the test stops here if the file has no date. The
    // exact midnight below also needs UTC as the tests' local time, since an offset would move it.
    ASSERT_TRUE(FileDateOf(old).has_value());
    EXPECT_EQ(*FileDateOf(old), 25569.0); // 1 second rounds down to midnight
    ASSERT_TRUE(FileDateOf(late).has_value());
    EXPECT_EQ(CivilFromDateTime(*FileDateOf(late)).year, 2150);
    EXPECT_FALSE(FileDateOf(tree.Path("missing")).has_value());
    EXPECT_FALSE(FileDateOf(tree.Root()).has_value());
}

struct DateTextCase {
    const char* name;
    DateTextSettings settings;
    CivilDateTime when;
    const char* text;
};

// The defaults describe a 24-hour clock without a leading zero, so a row names only the settings
// it is about. The date separator takes the place of each '/' in the pattern; other characters,
// such as the dots of "dd.MM.yy", stay as they are.
DateTextSettings With(const char* pattern, const char* dateSeparator, bool twelveHour = false,
                      bool leadingZero = false, const char* am = "AM", const char* pm = "PM",
                      bool designatorFirst = false, const char* timeSeparator = ":") {
    DateTextSettings s;
    s.shortDatePattern = pattern;
    s.dateSeparator = dateSeparator;
    s.twelveHourClock = twelveHour;
    s.leadingZeroHour = leadingZero;
    s.amDesignator = am;
    s.pmDesignator = pm;
    s.designatorBeforeTime = designatorFirst;
    s.timeSeparator = timeSeparator;
    return s;
}

// Going through seconds fills in the day of the week, which the patterns with day names need.
CivilDateTime At(int y, int mo, int d, int h, int mi, int s) {
    return CivilFromLocalSeconds(test::UtcSeconds(y, mo, d, h, mi, s));
}

class DateText : public ::testing::TestWithParam<DateTextCase> {};

TEST_P(DateText, FollowsTheRegionalSettings) {
    EXPECT_EQ(FormatDateText(GetParam().when, GetParam().settings), GetParam().text);
}

// The time is left out at exactly 0:00:00 and comes back one second later. On the twelve-hour
// clock hours 0 and 12 are both written 12, and 13 becomes 1. A doubled quote inside quotes stands
// for one quote. The negative year gives its parts directly: -1 is padded to -0001, and its
// two-digit form is 99, as -1 = -100 + 99.
INSTANTIATE_TEST_SUITE_P(
    Table, DateText,
    ::testing::Values(
        DateTextCase{"Plain", With("yyyy/M/d", "-"), At(2014, 5, 3, 9, 5, 8), "2014-5-3 9:05:08"},
        DateTextCase{"MidnightHasNoTime", With("yyyy/M/d", "-"), At(2014, 5, 3, 0, 0, 0),
                     "2014-5-3"},
        DateTextCase{"OneSecondPastMidnight", With("yyyy/M/d", "-"), At(2014, 5, 3, 0, 0, 1),
                     "2014-5-3 0:00:01"},
        DateTextCase{"Chinese", With("yyyy/M/d", "/", false, true), At(2014, 5, 3, 9, 5, 8),
                     "2014/5/3 09:05:08"},
        DateTextCase{"GermanLiteralDots", With("dd.MM.yy", "/", false, true),
                     At(2014, 5, 3, 19, 5, 8), "03.05.14 19:05:08"},
        DateTextCase{"TwelveHourDesignatorAfter", With("M/d/yy", "/", true),
                     At(2014, 5, 3, 13, 5, 8), "5/3/14 1:05:08 PM"},
        DateTextCase{"TwelveHourMidnightHourIsTwelve", With("M/d/yy", "/", true),
                     At(2014, 5, 3, 0, 30, 0), "5/3/14 12:30:00 AM"},
        DateTextCase{"TwelveHourNoonIsAfternoon", With("M/d/yy", "/", true),
                     At(2014, 5, 3, 12, 0, 0), "5/3/14 12:00:00 PM"},
        DateTextCase{"DesignatorBefore", With("yyyy/M/d", "/", true, false, "上午", "下午", true),
                     At(2014, 5, 3, 15, 5, 8), "2014/5/3 下午 3:05:08"},
        DateTextCase{"OtherTimeSeparator", With("yyyy/M/d", "-", false, true, "", "", false, "."),
                     At(2014, 5, 3, 9, 5, 8), "2014-5-3 09.05.08"},
        DateTextCase{"NamesAndQuotes", With("d MMM yyyy 'o''clock' dddd", "/"),
                     At(2014, 5, 3, 0, 0, 0), "3 May 2014 o'clock Saturday"},
        DateTextCase{"LongMonthAndShortDay", With("ddd, MMMM dd", "/"), At(2014, 5, 3, 0, 0, 0),
                     "Sat, May 03"},
        DateTextCase{"EarlyYearsArePadded", With("yyyy/MM/dd", "-"), At(1601, 1, 9, 0, 0, 0),
                     "1601-01-09"},
        // Sunday is the first of the day names.
        DateTextCase{"ASundaysNames", With("ddd dddd", "/"), At(2014, 5, 4, 0, 0, 0), "Sun Sunday"},
        // Before the year 1 (as the calendar counts back: 0, -1, ...) the
        // two-digit year still counts forward within its century.
        DateTextCase{
            "ANegativeYear", With("yyyy/yy/M/d", "-"), {-1, 3, 1, 0, 0, 0, 1}, "-0001-99-3-1"}),
    [](const ::testing::TestParamInfo<DateTextCase>& row) { return row.param.name; });

} // namespace
} // namespace mirvex
