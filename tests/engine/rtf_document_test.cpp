/*
 * Pins down the RTF produced from UTF-8 log text. The table rows compare only the body, because
 * the fixed head and the closing brace are checked and cut off first. Another test feeds the
 * writer the same text in three pieces and expects the same bytes as from the whole text, so the
 * writer has to remember an unfinished character or line end between calls. The last test has
 * LibreOffice convert a document, where it is installed, and compares the result with the input.
 */
#include "rtf_document.h"
#include "temp_tree.h"
#include "whole_rtf_document.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace mirvex {
namespace {

using test::RtfDocumentOf;

const std::string kHead = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang2052"
                          "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n"
                          "\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs18 ";

// ASSERT macros work only in void functions, so a wrong head or tail is reported with EXPECT and
// the body is still cut out at the expected offsets.
std::string Body(const std::string& text) {
    const std::string document = RtfDocumentOf(text);
    EXPECT_EQ(document.substr(0, kHead.size()), kHead);
    EXPECT_EQ(document.substr(document.size() - 2), "}\n");
    // The 2 stands for the closing brace and its line feed, so an empty text gives an empty body.
    return document.substr(kHead.size(), document.size() - kHead.size() - 2);
}

struct RtfCase {
    const char* name;
    std::string text;
    std::string body;
};

class RtfText : public ::testing::TestWithParam<RtfCase> {};

TEST_P(RtfText, IsWrittenSoThatEveryReaderShowsIt) {
    EXPECT_EQ(Body(GetParam().text), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RtfText,
    ::testing::Values(RtfCase{"Empty", "", ""},
                      RtfCase{"EveryLineAParagraph", "a\n\nb\n", "a\\par\n\\par\nb\\par\n"},
                      RtfCase{"LastLineWithoutBreak", "a\nb", "a\\par\nb"},
                      RtfCase{"SpecialCharacters", "{x}\\y\tz", "\\{x\\}\\\\y\\tab z"},
                      // CR LF, a lone CR and LF each end one line: nothing is lost.
                      RtfCase{"CarriageReturnsEndLines", "a\r\nb\rc\r\r\nd\n",
                              "a\\par\nb\\par\nc\\par\n\\par\nd\\par\n"},
                      RtfCase{"ControlByte", std::string("a\x01", 2), "a\\'01"},
                      RtfCase{"Delete", "a\x7f", "a\\'7f"},
                      // Unicode escape, then the two GBK bytes for readers without Unicode.
                      RtfCase{"ChineseWithGbkFallback", "就绪",
                              "\\uc2 \\u23601\\'be\\'cd\\u32490\\'d0\\'f7"},
                      RtfCase{"EscapesAbove32767AreNegative", "较", "\\uc2 \\u-28797\\'bd\\'cf"},
                      // GBK has no such character: '?' for readers without Unicode.
                      RtfCase{"OutsideGbk", "\xea\xb0\x80", "\\u-21504?"},
                      RtfCase{"OutsideTheBasicPlane", "\xf0\x9f\x98\x80", "\\u-10179?\\u-8704?"},
                      RtfCase{"FallbackLengthSwitchesBack", "就\xea\xb0\x80就",
                              "\\uc2 \\u23601\\'be\\'cd\\uc1 \\u-21504?\\uc2 \\u23601\\'be\\'cd"},
                      RtfCase{"InvalidUtf8ShowsAsReplacement",
                              "a\xff"
                              "b",
                              "a\\u-3?b"},
                      RtfCase{"TruncatedSequence", "a\xe5\xb0", "a\\u-3?\\u-3?"},
                      // Forms that UTF-8 forbids: one replacement for each byte.
                      RtfCase{"Overlong", "\xc0\xaf", "\\u-3?\\u-3?"},
                      RtfCase{"EncodedSurrogate", "\xed\xa0\x80", "\\u-3?\\u-3?\\u-3?"}),
    [](const ::testing::TestParamInfo<RtfCase>& row) { return row.param.name; });

// Written piece by piece, cut anywhere (inside a character, between CR and
// LF), the document is the same as written whole.
TEST(RtfDocument, PiecesCutAnywhereGiveTheSameDocument) {
    // Holds the places where a cut could matter: multi-byte characters, CR LF, an invalid byte, a
    // sequence broken off by a line feed, and a CR as the last byte, with nothing after it to show
    // whether an LF follows.
    const std::string text = "就绪\r\n文件1名称：/数据/a{b}\\c\xff\xe5\xb0\n😀\tend\r";
    const std::string whole = RtfDocumentOf(text);
    // Both cuts run up to and including size(), and cut2 starts at cut1, so empty pieces at the
    // front, in the middle and at the end are tried too.
    for (std::size_t cut1 = 0; cut1 <= text.size(); ++cut1) {
        for (std::size_t cut2 = cut1; cut2 <= text.size(); ++cut2) {
            std::string document;
            RtfDocumentWriter writer(document);
            writer.Add(std::string_view(text).substr(0, cut1));
            writer.Add(std::string_view(text).substr(cut1, cut2 - cut1));
            writer.Add(std::string_view(text).substr(cut2));
            writer.Finish();
            ASSERT_EQ(document, whole) << "cut at " << cut1 << " and " << cut2;
        }
    }
}

TEST(RtfDocument, CarriesTheFontSize) {
    EXPECT_NE(RtfDocumentOf("x", 24).find("\\fs24 x"), std::string::npos);
}

// A real word processor reads every line back, Chinese included.
TEST(RtfDocument, AWordProcessorReadsEveryLineInOrder) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    test::TempTree tree;
    const std::string text =
        "就绪\n\n开始比较并执行规定的动作......\n文件1名称：/数据/a{b}\\c.txt\n"
        "两个文件大小不同！文件1的大小大于文件2的大小。\n\ttab 😀 end\n"
        "比较和执行规定的动作结束！\n";
    tree.Write("log.rtf", RtfDocumentOf(text));
    // HOME points into the temporary tree so that LibreOffice keeps its profile there and not
    // among the user's own settings. The cd makes log.txt land beside log.rtf.
    const std::string command = "cd '" + tree.Root() + "' && HOME='" + tree.Root() +
                                "' soffice --headless --convert-to 'txt:Text (encoded):UTF8' "
                                "log.rtf >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string read = test::ReadFile(tree.Path("log.txt"));
    const std::string bom = "\xef\xbb\xbf";
    // A byte order mark at the start belongs to the encoding and not to the log, so it is dropped
    // before the comparison.
    if (read.compare(0, bom.size(), bom) == 0)
        read.erase(0, bom.size());
    EXPECT_EQ(read, text);
}

} // namespace
} // namespace mirvex
