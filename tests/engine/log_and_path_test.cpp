#include "error_text.h"
#include "log_text.h"
#include "path_parts.h"
#include "run_log.h"
#include "temp_tree.h"
#include "test_host.h"
#include "working_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace mirvex {
namespace {

TEST(AppendBlock, ClearedLogThenBlocksFollowedByLineBreaks) {
    test::StringLog log;
    AppendBlock(log, "text");
    AppendBlock(log, "first\nsecond\n");
    // The block that ends in a line break is followed by an empty line.
    EXPECT_EQ(log.text, "text\nfirst\nsecond\n\n");
}

TEST(AppendBlock, TextTypedWithoutLineBreakPutsTheBlockOnANewLineWithNothingBehind) {
    test::StringLog log;
    log.text = "就绪\n\ntyped by hand";
    AppendBlock(log, "block");
    EXPECT_EQ(log.text, "就绪\n\ntyped by hand\nblock");
    // The next block finds no line break at the end either.
    AppendBlock(log, "next\n");
    EXPECT_EQ(log.text, "就绪\n\ntyped by hand\nblock\nnext\n");
}

TEST(AppendBlock, EmptyBlockOnEmptyLogIsOneLineBreak) {
    test::StringLog log;
    AppendBlock(log, "");
    EXPECT_EQ(log.text, "\n");
}

struct PathCase {
    const char* path;
    const char* folder;
    const char* name;
};

class PathParts : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParts, SplitAtTheLastSlash) {
    const PathCase& c = GetParam();
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(NamePart(c.path), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathParts,
    ::testing::Values(PathCase{"/data/a.txt", "/data/", "a.txt"}, PathCase{"/data/", "/data/", ""},
                      PathCase{"/data", "/", "data"}, // a folder without '/' names its parent
                      PathCase{"a.txt", "", "a.txt"}, PathCase{"", "", ""}, PathCase{"/", "/", ""},
                      PathCase{"rel/sub/", "rel/sub/", ""},
                      PathCase{"d\\e:f", "", "d\\e:f"}, // backslash and colon are name bytes
                      PathCase{"/数据/文件.txt", "/数据/", "文件.txt"},
                      PathCase{"/x/\xff\xfe/n", "/x/\xff\xfe/", "n"})); // bytes, not UTF-8

// In a folder run, a path that ends in '/' means that folder, even when it
// is missing; one that names an existing folder means that folder; one that
// names anything else that is there means the folder it lies in; any other
// path means nothing. Paths are relative to a fresh tree holding the folder
// "dir" with the file "dir/f", a link to each, and a link that leads
// nowhere. A null folder is a refusal.
struct MeantFolderCase {
    const char* path;
    const char* folder;
};

class FolderMeant : public ::testing::TestWithParam<MeantFolderCase> {};

TEST_P(FolderMeant, IsTheFolderItselfTheFolderAFileLiesInOrNothing) {
    test::TempTree tree;
    tree.Write("dir/f", "f");
    ASSERT_EQ(::symlink("dir", tree.Path("dirlink").c_str()), 0);
    ASSERT_EQ(::symlink("dir/f", tree.Path("filelink").c_str()), 0);
    ASSERT_EQ(::symlink("none", tree.Path("dangling").c_str()), 0);
    const MeantFolderCase& c = GetParam();
    const std::optional<std::string> meant = FolderMeantBy(tree.Path(c.path));
    if (c.folder == nullptr)
        EXPECT_EQ(meant, std::nullopt);
    else
        EXPECT_EQ(meant, tree.Path(c.folder));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderMeant,
    ::testing::Values(MeantFolderCase{"dir", "dir/"}, // without its '/': the folder itself
                      MeantFolderCase{"dir/", "dir/"}, MeantFolderCase{"dir/f", "dir/"},
                      MeantFolderCase{"dirlink", "dirlink/"}, // a link the user named
                      MeantFolderCase{"filelink", ""}, MeantFolderCase{"dangling", ""},
                      MeantFolderCase{"none/", "none/"},     // a new folder
                      MeantFolderCase{"none/x/", "none/x/"}, // its parents are the walk's concern
                      MeantFolderCase{"dir/f/", "dir/f/"},   // the text decides
                      // A typing mistake, or a new folder without its '/'.
                      MeantFolderCase{"dir/none", nullptr}, MeantFolderCase{"dri", nullptr},
                      MeantFolderCase{"none/x", nullptr}, MeantFolderCase{"dir/f/x", nullptr}));

TEST(FolderMeant, APathWithoutAFolderPartIsInTheCurrentFolder) {
    test::TempTree tree;
    tree.Write("dir/f", "f");
    tree.Write("g", "g");
    const test::WorkingFolder here(tree.Root());
    EXPECT_EQ(FolderMeantBy("dir"), "dir/");
    EXPECT_EQ(FolderMeantBy("g"), "./");
    EXPECT_EQ(FolderMeantBy("none"), std::nullopt);
    EXPECT_EQ(FolderMeantBy(""), std::nullopt);
}

// Names and paths in the log: control characters and bytes that are not
// UTF-8 become "\x" and two upper-case hex digits; line and paragraph
// separators and bidirectional controls "\u" and four.
struct EscapeCase {
    const char* name;
    std::string text;
    std::string shown;
};

const EscapeCase kEscapeCases[] = {
    EscapeCase{"Newline", "x\n文件同步完成！", "x\\x0A文件同步完成！"},
    EscapeCase{"CarriageReturn", "a\rb", "a\\x0Db"},
    EscapeCase{"Escape", "\x1b[2J", "\\x1B[2J"},
    EscapeCase{"Delete", "a\x7f", "a\\x7F"},
    EscapeCase{"Nul", std::string("a\0b", 3), "a\\x00b"},
    EscapeCase{"Tab", "a\tb", "a\\x09b"},
    // C1 characters, in UTF-8: one escape of the character's code.
    EscapeCase{"C1First", "a\xc2\x80", "a\\x80"},
    EscapeCase{"C1NextLine",
               "a\xc2\x85"
               "b",
               "a\\x85b"},
    EscapeCase{"C1Last", "\xc2\x9f", "\\x9F"},
    EscapeCase{"NoBreakSpaceIsNoControl", "\xc2\xa0", "\xc2\xa0"},
    // Line and paragraph separators and bidirectional controls: "\u"
    // and the character's code in four digits.
    EscapeCase{"LineSeparator", "x\u2028文件同步完成！", "x\\u2028文件同步完成！"},
    EscapeCase{"ParagraphSeparator", "a\u2029b", "a\\u2029b"},
    EscapeCase{"RightToLeftOverride", "photo_\u202Egpj.exe", "photo_\\u202Egpj.exe"},
    EscapeCase{"EmbeddingAndPop", "\u202Aa\u202C", "\\u202Aa\\u202C"},
    EscapeCase{"Isolates", "\u2066a\u2069", "\\u2066a\\u2069"},
    EscapeCase{"Marks", "\u200Ea\u200F", "\\u200Ea\\u200F"},
    EscapeCase{"ArabicLetterMark", "\u061C.txt", "\\u061C.txt"},
    EscapeCase{"NearSeparators", "\u2027\u202F\u200D", "\u2027\u202F\u200D"},
    EscapeCase{"NearIsolates", "\u2065\u206A\u061B", "\u2065\u206A\u061B"},
    // Bytes that are not UTF-8: one escape each.
    EscapeCase{"InvalidByte",
               "a\xff"
               "b",
               "a\\xFFb"},
    EscapeCase{"GbkName", "\xd6\xd0\xce\xc4.txt", "\\xD6\\xD0\\xCE\\xC4.txt"},
    EscapeCase{"TruncatedSequence", "a\xe6\x96", "a\\xE6\\x96"},
    EscapeCase{"Overlong", "\xc0\xaf", "\\xC0\\xAF"},
    EscapeCase{"Surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
    // A backslash reads as itself unless an escape's form follows it.
    EscapeCase{"LoneBackslash", "a\\b\\", "a\\b\\"},
    EscapeCase{"BackslashXAndHexDigits", "a\\x41", "a\\x5Cx41"},
    EscapeCase{"BackslashBeforeAnEscape", "\\\\x0A", "\\\\x5Cx0A"},
    EscapeCase{"BackslashXOneDigit", "\\x4", "\\x4"},
    EscapeCase{"BackslashXLowerCase", "\\xab", "\\xab"},
    EscapeCase{"BackslashXNotHex", "\\xG1", "\\xG1"},
    EscapeCase{"BackslashUAndHexDigits", "a\\u202E", "a\\x5Cu202E"},
    EscapeCase{"BackslashUOfAPlainCode", "\\u4E2D", "\\x5Cu4E2D"},
    EscapeCase{"BackslashBeforeAnEscapedCode", "\\\u2028", "\\\\u2028"},
    EscapeCase{"BackslashUThreeDigits", "\\u20E", "\\u20E"},
    EscapeCase{"BackslashULowerCase", "\\u202e", "\\u202e"},
    EscapeCase{"BackslashUNotHex", "\\u20G0", "\\u20G0"},
    EscapeCase{"BackslashCapitalU", "\\U202E", "\\U202E"},
    // Everything else as it is.
    EscapeCase{"ChineseSpacesPunctuation", "/数据 目录/（报告）, a;b.txt",
               "/数据 目录/（报告）, a;b.txt"},
    EscapeCase{"OutsideTheBasicPlane", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    EscapeCase{"Empty", "", ""},
};

class LogEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LogEscape, MakesEveryNameSafeToShow) {
    EXPECT_EQ(EscapeForLog(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, LogEscape, ::testing::ValuesIn(kEscapeCases),
                         [](const ::testing::TestParamInfo<EscapeCase>& row) {
                             return row.param.name;
                         });

struct ErrorCase {
    const char* message;
    const char* shown;
};

class ErrorReport : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorReport, AddsAFullStopUnlessTheMessageEndsAtOrBelowIt) {
    EXPECT_EQ(ErrorReportText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorReport,
    ::testing::Values(ErrorCase{"Cannot create file /x", "Cannot create file /x."},
                      ErrorCase{"Failed to Save Stream", "Failed to Save Stream."},
                      ErrorCase{"ends in a stop.", "ends in a stop."},
                      ErrorCase{"ends in !", "ends in !"}, ErrorCase{"comma,", "comma,"},
                      ErrorCase{"blank ", "blank "}, ErrorCase{"dash-", "dash-"},
                      ErrorCase{"slash/", "slash/."}, ErrorCase{"digit 0", "digit 0."},
                      ErrorCase{"中文结尾", "中文结尾."},
                      ErrorCase{"结束！", "结束！."}, // a full-width mark is no full stop
                      ErrorCase{"", ""}));

} // namespace
} // namespace mirvex
