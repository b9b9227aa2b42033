/*
 * Checks how a log is saved: the ending of the file name picks plain text or RTF, and a growing
 * log goes to a temporary file that replaces the target only when it is finished. SaveLogText
 * saves a complete text in one call, while SavedLog takes it in pieces through Add and needs
 * Finish at the end. Without Finish, or when writing fails, the old target stays. A failure is
 * reported as a WriteOutcome, which SaveFailureMessage turns into text.
 */
#include "file_system.h"
#include "saved_log.h"
#include "temp_tree.h"
#include "test_system.h"
#include "text_encoding.h"
#include "whole_rtf_document.h"

#include <gtest/gtest.h>

namespace mirvex {
namespace {

using platform::WriteOutcome;
using test::ListNames;
using test::ReadFile;
using test::RtfDocumentOf;
using test::TempTree;

struct FormatCase {
    const char* path;
    SavedLogFormat format;
};

class SavedLogFormatByName : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SavedLogFormatByName, PlainTextOnlyForTxt) {
    EXPECT_EQ(SavedLogFormatFor(GetParam().path), GetParam().format);
}

// Plain text needs the path to end in ".txt", in upper or lower case, and the bare ".txt" counts.
// A missing dot, a space after the ending or a folder called logs.txt leads to rich text, and so
// does an empty path.
INSTANTIATE_TEST_SUITE_P(Table, SavedLogFormatByName,
                         ::testing::Values(FormatCase{"/logs/记录.txt", SavedLogFormat::PlainText},
                                           FormatCase{"LOG.TXT", SavedLogFormat::PlainText},
                                           FormatCase{"log.tXt", SavedLogFormat::PlainText},
                                           FormatCase{".txt", SavedLogFormat::PlainText},
                                           FormatCase{"log.rtf", SavedLogFormat::RichText},
                                           FormatCase{"log", SavedLogFormat::RichText},
                                           FormatCase{"txt", SavedLogFormat::RichText},
                                           FormatCase{"log.txt.rtf", SavedLogFormat::RichText},
                                           FormatCase{"log.text", SavedLogFormat::RichText},
                                           FormatCase{"log.txt ", SavedLogFormat::RichText},
                                           FormatCase{"logs.txt/log", SavedLogFormat::RichText},
                                           FormatCase{"", SavedLogFormat::RichText}));

// The braces, the backslash and the Chinese text all need escapes in RTF, so the two formats
// cannot be mistaken for each other.
const std::string kLog =
    "开始比较并执行规定的动作......\n找到文件名:a{b}\\c\n\n比较和执行规定的动作结束！\n";

TEST(SaveLogText, TxtGetsTheTextAsItIsAndAnyOtherNameTheRichTextDocument) {
    TempTree tree;
    // "LOG.TXT" is a name of its own only where case tells names apart.
    const bool upperCase = test::Can(test::Need::CaseSensitiveNames);
    // Each file is read back right after its save: where case does not tell names apart, the
    // second save replaces the first file.
    for (const char* name : {"log.txt", "LOG.TXT"}) {
        EXPECT_TRUE(SaveLogText(tree.Path(name), kLog).Written());
        EXPECT_EQ(ReadFile(tree.Path(name)), platform::TextFileStart() + kLog) << name;
    }
    for (const char* name : {"log.rtf", "log"}) {
        // The font size given here has to reach the document, since the expected one is built with
        // the same 24.
        EXPECT_TRUE(SaveLogText(tree.Path(name), kLog, 24).Written());
        EXPECT_EQ(ReadFile(tree.Path(name)), RtfDocumentOf(kLog, 24)) << name;
    }
    // The exact list of names also shows that no temporary file is left behind.
    EXPECT_EQ(ListNames(tree.Root()),
              upperCase ? "LOG.TXT log log.rtf log.txt" : "log log.rtf log.txt");
}

// A long log goes out in pieces that cut through characters: the document is
// the same as one made from the whole text.
TEST(SaveLogText, ALongLogIsTheSameDocumentAsMadeWhole) {
    TempTree tree;
    std::string text;
    // One line is 43 bytes long: 13 characters of three bytes, two digits, CR and LF. As 43 is
    // odd, cuts at a fixed power-of-two distance keep moving along the line and can fall inside a
    // character or between CR and LF.
    while (text.size() < 300000)
        text += "文件1的大小大于文件2的大小。\r\n";
    ASSERT_TRUE(SaveLogText(tree.Path("long.rtf"), text).Written());
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing two texts of more than
    // 300000 bytes.
    EXPECT_TRUE(ReadFile(tree.Path("long.rtf")) == RtfDocumentOf(text));
    ASSERT_TRUE(SaveLogText(tree.Path("long.txt"), text).Written());
    EXPECT_TRUE(ReadFile(tree.Path("long.txt")) == platform::TextFileStart() + text);
}

// The document goes into a temporary file beside the target as the log
// grows, and takes the target's place only at the end.
TEST(SavedLog, IsWrittenAsItGrowsAndPutInPlaceAtTheEnd) {
    TempTree tree;
    const std::string target = tree.Write("log.txt", "old log");
    const std::string line = "找到文件名:" + std::string(100, 'x') + "\n";
    std::string whole;
    {
        SavedLog saved(target);
        // The outcome can be asked for before anything is added, so a caller learns at once
        // whether the file could be made.
        ASSERT_TRUE(saved.Outcome().Written());
        for (int i = 0; i < 2000; ++i) {
            saved.Add(line);
            whole += line;
        }
        // Most of it is on disk already, in a temporary file in the same
        // folder, which has no name while it is written where the system
        // has files without names (else a temporary name, marked to go).
        const std::string names = ListNames(tree.Root());
        if (test::Can(test::Need::UnnamedFiles)) {
            EXPECT_EQ(names, "log.txt");
        } else {
            // Names are listed in order with a space between them, and a temporary name starts
            // with '.', so it comes before log.txt.
            const std::size_t space = names.find(' ');
            ASSERT_NE(space, std::string::npos) << names;
            EXPECT_TRUE(platform::IsTemporaryName(names.substr(0, space))) << names;
            EXPECT_EQ(names.substr(space + 1), "log.txt");
        }
        if (test::Can(test::Need::ProcessFiles)) {
            // Each line has 117 bytes, so 2000 of them make 234000. The file must hold more than
            // 234000 - 65536 = 168464 bytes, which means that less than 64 KiB may still be
            // waiting in memory.
            EXPECT_GT(test::BiggestUnnamedFileHeldBelow(tree.Root()),
                      std::int64_t(whole.size()) - (std::int64_t{64} << 10));
        }
        EXPECT_EQ(ReadFile(target), "old log");
        EXPECT_TRUE(saved.Finish().Written());
    }
    EXPECT_EQ(ReadFile(target), platform::TextFileStart() + whole);
    EXPECT_EQ(ListNames(tree.Root()), "log.txt");
}

TEST(SavedLog, NotFinishedLeavesTheOldFileAndNoTemporaryFile) {
    TempTree tree;
    const std::string target = tree.Write("log.rtf", "old log");
    {
        SavedLog saved(target);
        // Much more than the 64 KiB that may wait in memory, so part of the log is already on disk
        // when the destructor has to discard it.
        saved.Add(std::string(200000, 'x'));
    }
    EXPECT_EQ(ReadFile(target), "old log");
    EXPECT_EQ(ListNames(tree.Root()), "log.rtf");
}

TEST(SavedLog, WhereNoFileCanBeMadeItSaysSoAtOnce) {
    TempTree tree;
    tree.MakeFolder("folder.txt");
    // Two ways to fail: the parent folder does not exist, or the target's name is already taken by
    // a folder.
    for (const char* name : {"missing/log.txt", "folder.txt"}) {
        SavedLog saved(tree.Path(name));
        EXPECT_EQ(saved.Outcome().failure, WriteOutcome::Failure::NotCreated) << name;
        // Adding after a failed start must do no harm, and Finish then still reports the first
        // failure.
        saved.Add(kLog);
        EXPECT_EQ(saved.Finish().failure, WriteOutcome::Failure::NotCreated) << name;
    }
    EXPECT_EQ(ListNames(tree.Root()), "folder.txt");
}

// A disk that fills up during the run: the old file stays, nothing is left.
TEST(SavedLog, ALogThatDoesNotGoInWholeLeavesTheOldFile) {
    TempTree tree;
    const std::string target = tree.Write("log.txt", "old log");
    MIRVEX_SKIP_WITHOUT(FileSizeLimit);
    // Declared outside the block so that the checks run after the limit is gone.
    WriteOutcome outcome;
    {
        const test::FileSizeLimit limit(100000);
        ASSERT_TRUE(limit.Set());
        // Declared after the limit and so destroyed before it: the log cleans up while the limit
        // still holds.
        SavedLog log(target);
        for (int i = 0; i < 100; ++i)
            log.Add(std::string(10000, 'x'));
        // The loop offers 1000000 bytes against a limit of 100000. Add's calls are not checked on
        // the way; the failure is read from Finish.
        outcome = log.Finish();
    }

    EXPECT_EQ(outcome.failure, WriteOutcome::Failure::NotWritten);
    EXPECT_FALSE(outcome.detail.empty());
    EXPECT_EQ(ReadFile(target), "old log");
    EXPECT_EQ(ListNames(tree.Root()), "log.txt");
}

TEST(SaveFailureMessage, NamesThePathOnlyWhenNoFileCouldBeMade) {
    // The system's detail appears in neither message.
    EXPECT_EQ(SaveFailureMessage({WriteOutcome::Failure::NotCreated, "No such file or directory"},
                                 "/没有/log.txt"),
              "Cannot create file /没有/log.txt");
    EXPECT_EQ(SaveFailureMessage({WriteOutcome::Failure::NotWritten, "File too large"}, "/x"),
              "Failed to Save Stream");
}

} // namespace
} // namespace mirvex
