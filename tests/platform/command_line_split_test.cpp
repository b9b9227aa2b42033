// How a Windows command line is taken apart: as the C runtime does, but a
// quoted path's closing backslash and quote end the argument.

#include "command_line_split.h"
#include "program_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvex::platform {
namespace {

// `arguments` leaves out the program's own name, and `name` becomes part of the test's name, so it
// must hold only letters, digits and underscores.
struct SplitCase {
    const char* name;
    std::wstring line;
    std::vector<std::wstring> arguments;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in failures instead
// of the struct's bytes.
void PrintTo(const SplitCase& row, std::ostream* out) {
    *out << row.name;
}

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesEachArgumentAsTyped) {
    EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().arguments);
}

// In these rows a backslash and quote close a quoted argument when a blank or the line's end
// follows, and the backslash is kept: "C:\a b\" followed by a blank gives C:\a b\. With a letter
// after it, as in "a\"b", the quote is part of the argument. Two backslashes before a closing
// quote give one.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineSplit,
    ::testing::Values(
        SplitCase{"QuotedFolderWithItsBackslash",
                  L"mirvex-cli.exe \"Z:\\文档\" \"Z:\\新 备份\\\"",
                  {L"Z:\\文档", L"Z:\\新 备份\\"}},
        SplitCase{"TwoQuotedFoldersWithBackslashes",
                  L"mirvex-cli.exe -n \"C:\\a b\\\" \"D:\\c d\\\"",
                  {L"-n", L"C:\\a b\\", L"D:\\c d\\"}},
        SplitCase{"ADriveRoot", L"m \"C:\\\" D:\\", {L"C:\\", L"D:\\"}},
        SplitCase{"TwoBackslashesBeforeTheQuote", L"m \"C:\\a\\\\\" x", {L"C:\\a\\", L"x"}},
        SplitCase{"AShare", L"m \"\\\\server\\share\\\" x", {L"\\\\server\\share\\", L"x"}},
        SplitCase{"UnquotedBackslashesAreThemselves", L"m C:\\a\\b\\ x", {L"C:\\a\\b\\", L"x"}},
        SplitCase{"AnEscapedQuoteInsideAWord", L"m a\\\"b", {L"a\"b"}},
        SplitCase{"AnEscapedQuoteInsideQuotes", L"m \"a\\\"b\"", {L"a\"b"}},
        SplitCase{"TwoQuotesInsideQuotes", L"m \"a\"\"b\"", {L"a\"b"}},
        SplitCase{"BlanksAndTabs", L"m  a \t b  ", {L"a", L"b"}},
        SplitCase{"AnEmptyArgument", L"m \"\" b", {L"", L"b"}},
        SplitCase{"TheProgramsQuotedName", L"\"C:\\Program Files\\m.exe\" -n", {L"-n"}},
        SplitCase{"NoArguments", L"m", {}}),
    [](const ::testing::TestParamInfo<SplitCase>& row) { return row.param.name; });

// An empty result means the argument is sound. The spoilt one has the shape left when a closing
// quote was taken as text: two paths run together with a quote between them.
TEST(SpoiltArguments, AreNamedWithTheFormsThatWork) {
    EXPECT_EQ(SpoiltArgumentProblem("Z:\\文档"), "");
    const std::string problem = SpoiltArgumentProblem("Z:\\文档\" Z:\\新");
    EXPECT_NE(problem.find("Z:\\文档\" Z:\\新"), std::string::npos) << problem;
    // Looks for two backslashes and a quote, the form to type instead. The echoed argument has no
    // backslash before its quote, so it cannot satisfy this check by itself.
    EXPECT_NE(problem.find("\\\\\""), std::string::npos) << problem;
}

// Only the exact two-character forms count; a longer word or a bare question mark does not.
TEST(HelpTheSystemsWay, IsSlashQuestionMarkAndDashQuestionMark) {
    EXPECT_TRUE(AsksForHelpTheSystemsWay("/?"));
    EXPECT_TRUE(AsksForHelpTheSystemsWay("-?"));
    EXPECT_FALSE(AsksForHelpTheSystemsWay("/help"));
    EXPECT_FALSE(AsksForHelpTheSystemsWay("?"));
}

} // namespace
} // namespace mirvex::platform
