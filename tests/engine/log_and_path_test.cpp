#include "decimal_text.h"
#include "error_text.h"
#include "log_text.h"
#include "path_parts.h"
#include "run_log.h"
#include "temp_tree.h"
#include "test_host.h"
#include "test_system.h"
#include "working_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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
    if (test::Separator() == '\\' && std::string(c.path).find('\\') != std::string::npos)
        GTEST_SKIP() << "a backslash separates on Windows (its paths are the platform "
                        "contract's path rules)";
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

// A folder's full path (no closing '/', the root "/") joined with a name,
// as the trash's records, the journals and the walk write paths: one '/'
// between them, also onto the root.
TEST(JoinFullPath, PutsOneSlashBetweenFolderAndName) {
    if (test::Separator() == '\\') {
        // The same with Windows's roots and separator.
        EXPECT_EQ(JoinFullPath("C:\\", "etc"), "C:\\etc");
        EXPECT_EQ(JoinFullPath("C:\\Users\\u", "a b"), "C:\\Users\\u\\a b");
        EXPECT_EQ(JoinFullPath("\\\\server\\share\\", "文件"), "\\\\server\\share\\文件");
        EXPECT_TRUE(IsSameOrInside(JoinFullPath("C:\\", "etc"), "C:\\etc"));
        return;
    }
    EXPECT_EQ(JoinFullPath("/", "etc"), "/etc");
    EXPECT_EQ(JoinFullPath("/home/u", "a b"), "/home/u/a b");
    EXPECT_EQ(JoinFullPath("/数据", "文件"), "/数据/文件");
    EXPECT_TRUE(IsSameOrInside(JoinFullPath("/", "etc"), "/etc"));
}

// In a folder run, a path that ends in '/' means that folder, even when it
// is missing; one that names an existing folder means that folder; one that
// names a regular file means the folder it lies in; any other path (a link
// that leads nowhere included) means nothing. Paths are
// relative to a fresh tree holding the folder "dir" with the file "dir/f",
// a link to each, and a link that leads nowhere. A null folder is a refusal.
struct MeantFolderCase {
    const char* path;
    const char* folder;
};

class FolderMeant : public ::testing::TestWithParam<MeantFolderCase> {};

TEST_P(FolderMeant, IsTheFolderItselfTheFolderAFileLiesInOrNothing) {
    test::TempTree tree;
    tree.Write("dir/f", "f");
    const MeantFolderCase& c = GetParam();
    // Only the rows that name a link need the links.
    const std::string path = c.path;
    if (test::Can(test::Need::SymbolicLinks)) {
        ASSERT_TRUE(test::MakeSymbolicLink("dir", tree.Path("dirlink")));
        ASSERT_TRUE(test::MakeSymbolicLink("dir/f", tree.Path("filelink")));
        ASSERT_TRUE(test::MakeSymbolicLink("none", tree.Path("dangling")));
    } else if (path.find("link") != std::string::npos || path == "dangling") {
        MIRVEX_SKIP_WITHOUT(SymbolicLinks);
    }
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
                      MeantFolderCase{"filelink", ""},
                      // Not the folder it stands in: a stick not mounted.
                      MeantFolderCase{"dangling", nullptr},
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
    EXPECT_EQ(FolderMeantBy("dir"), test::SystemPath("dir/"));
    EXPECT_EQ(FolderMeantBy("g"), test::SystemPath("./"));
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

// A folder's path escaped once, with each name of an entry added: the
// whole reads exactly as the path escaped at once, also where the folder's
// last bytes are only settled by the name's first ones.
struct JoinCase {
    const char* name;
    std::string folder, entry;
    std::string shown;
};

const JoinCase kJoinCases[] = {
    JoinCase{"Plain", "/data/", "a.txt", "/data/a.txt"},
    JoinCase{"EscapesOnBothSides", "/\\x41\n/", "\\u202E\r", "/\\x5Cx41\\x0A/\\x5Cu202E\\x0D"},
    // A backslash at the end of the folder reads as an escape only with
    // the name's first bytes, or not at all.
    JoinCase{"BackslashThenXAndHexDigits", "C:\\dir\\", "x41.txt", "C:\\dir\\x5Cx41.txt"},
    JoinCase{"BackslashThenUAndHexDigits", "dir\\", "u202E", "dir\\x5Cu202E"},
    JoinCase{"BackslashThenLowerCase", "dir\\", "x4a", "dir\\x4a"},
    JoinCase{"BackslashThenNothing", "dir\\", "", "dir\\"},
    JoinCase{"BackslashXThenDigits", "dir\\x", "41", "dir\\x5Cx41"},
    JoinCase{"BackslashXDigitThenDigit", "dir\\x4", "1", "dir\\x5Cx41"},
    JoinCase{"BackslashUThreeDigitsThenOne", "dir\\u202", "E", "dir\\x5Cu202E"},
    JoinCase{"BackslashUThreeDigitsThenNoDigit", "dir\\u202", "G", "dir\\u202G"},
    JoinCase{"BackslashXNotHexThenDigit", "dir\\xG", "1", "dir\\xG1"},
    JoinCase{"TwoBackslashesThenX", "dir\\\\", "x0A", "dir\\\\x5Cx0A"},
    // A UTF-8 sequence that the folder's path cuts short, completed by the
    // name, or not.
    JoinCase{"ChineseCharacterAcross", "\xe6\x96", "\x87", "文"},
    JoinCase{"FourByteCharacterAcross", "\xf0\x9f", "\x98\x80", "\xf0\x9f\x98\x80"},
    JoinCase{"C1ControlAcross", "\xc2", "\x85", "\\x85"},
    JoinCase{"DirectionControlAcross", "a\xe2\x80", "\xae", "a\\u202E"},
    JoinCase{"CutShortForGood", "a\xe6\x96", "b", "a\\xE6\\x96b"},
    JoinCase{"CutShortAtTheEnd", "a\xe6", "", "a\\xE6"},
    JoinCase{"SurrogateAcross", "\xed", "\xa0\x80", "\\xED\\xA0\\x80"},
    JoinCase{"StrayContinuationByte", "a\x80", "\x80", "a\\x80\\x80"},
};

class LogEscapeOfAFolder : public ::testing::TestWithParam<JoinCase> {};

TEST_P(LogEscapeOfAFolder, WithANameReadsAsTheWholePathEscaped) {
    const JoinCase& c = GetParam();
    const EscapedFolder folder(c.folder);
    std::string path = "kept ";
    folder.AppendPath(path, c.entry, EscapeForLog(c.entry));
    EXPECT_EQ(path, "kept " + c.shown);
    EXPECT_EQ(c.shown, EscapeForLog(c.folder + c.entry));
    std::string alone;
    folder.AppendFolder(alone);
    EXPECT_EQ(alone, EscapeForLog(c.folder));
}

INSTANTIATE_TEST_SUITE_P(Table, LogEscapeOfAFolder, ::testing::ValuesIn(kJoinCases),
                         [](const ::testing::TestParamInfo<JoinCase>& row) {
                             return row.param.name;
                         });

// Every text of up to five bytes made of the bytes that escapes turn on,
// cut in two at every place: the folder's escape and the name's read as the
// whole text's escape.
TEST(LogEscapeOfAFolder, HoldsForEveryCutOfShortTexts) {
    const std::string bytes = "\\xuA1G\xe2\x80\xae\xc2";
    std::vector<std::string> texts{""};
    for (std::size_t from = 0, length = 0; length < 5; ++length) {
        const std::size_t to = texts.size();
        for (std::size_t i = from; i < to; ++i) {
            for (const char b : bytes)
                texts.push_back(texts[i] + b);
        }
        from = to;
    }
    ASSERT_EQ(texts.size(), 111111u); // 1 + 10 + ... + 10^5
    int mismatches = 0;
    std::string path;
    for (const std::string& text : texts) {
        const std::string whole = EscapeForLog(text);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            const std::string entry = text.substr(cut);
            path.clear();
            EscapedFolder(text.substr(0, cut)).AppendPath(path, entry, EscapeForLog(entry));
            if (path != whole && ++mismatches <= 5)
                ADD_FAILURE() << "cut " << cut << " of " << ::testing::PrintToString(text) << ": "
                              << ::testing::PrintToString(path) << " instead of "
                              << ::testing::PrintToString(whole);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Numbers in the log (sizes, the fields of a date): every value whole, a
// minus sign before zeros in front.
struct DecimalCase {
    std::int64_t value;
    int minDigits;
    const char* shown;
};

class DecimalText : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalText, WritesEveryDigitAfterWhatIsThere) {
    std::string out = "大小：";
    AppendDecimal(out, GetParam().value, GetParam().minDigits);
    EXPECT_EQ(out, std::string("大小：") + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, DecimalText,
                         ::testing::Values(DecimalCase{0, 1, "0"}, DecimalCase{-1, 1, "-1"},
                                           DecimalCase{7, 1, "7"}, DecimalCase{7, 2, "07"},
                                           DecimalCase{0, 2, "00"}, DecimalCase{59, 2, "59"},
                                           DecimalCase{99, 1, "99"}, DecimalCase{100, 2, "100"},
                                           DecimalCase{5, 4, "0005"}, DecimalCase{-5, 4, "-0005"},
                                           DecimalCase{-5, 2, "-05"},
                                           DecimalCase{12345, 4, "12345"},
                                           DecimalCase{2147483647, 1, "2147483647"},
                                           DecimalCase{2147483648, 1, "2147483648"},
                                           DecimalCase{4294967296, 1, "4294967296"},
                                           DecimalCase{INT64_MAX, 1, "9223372036854775807"},
                                           DecimalCase{INT64_MIN, 1, "-9223372036854775808"},
                                           DecimalCase{INT64_MIN, 21, "-009223372036854775808"},
                                           DecimalCase{1, 30, "000000000000000000000000000001"}));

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
