#include "error_text.h"
#include "path_parts.h"
#include "run_log.h"
#include "test_host.h"

#include <gtest/gtest.h>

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
                      ErrorCase{"ends in !", "ends in !"}, ErrorCase{"blank ", "blank "},
                      ErrorCase{"dash-", "dash-"}, ErrorCase{"slash/", "slash/."},
                      ErrorCase{"digit 0", "digit 0."}, ErrorCase{"中文结尾", "中文结尾."},
                      ErrorCase{"", ""}));

} // namespace
} // namespace mirvex
