// Run journals: the text format, a journal cut off anywhere, and the files
// a run leaves (one per run that changed anything, the last 20 kept).

#include "journal_format.h"
#include "journal_store.h"
#include "private_user_folders.h"
#include "run_journal.h"
#include "temp_tree.h"
#include "test_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvex {
namespace {

using journal::Change;
using journal::ChangeKind;
using journal::Contents;
using journal::WrittenFile;

struct FieldCase {
    std::string bytes;
    std::string field;
};

class Fields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Fields, EncodeAsOneWordAndDecodeBack) {
    EXPECT_EQ(journal::EncodedField(GetParam().bytes), GetParam().field);
    EXPECT_EQ(journal::DecodedField(GetParam().field), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Fields,
    ::testing::Values(FieldCase{"/home/u/a.txt", "/home/u/a.txt"}, FieldCase{"/a b", "/a%20b"},
                      FieldCase{"/100%", "/100%25"}, FieldCase{"/x\ny\r", "/x%0Ay%0D"},
                      FieldCase{"/\xff\x80", "/%FF%80"}, FieldCase{"/数", "/%E6%95%B0"},
                      FieldCase{"", "-"},    // an empty field still takes a word
                      FieldCase{"-", "%2D"}, // so a lone dash is escaped
                      FieldCase{"a-b", "a-b"}));

TEST(Fields, MalformedFieldsAreRefused) {
    for (const std::string field : {"", "%", "%4", "%G0", "a b", "\x80", "a\tb"})
        EXPECT_EQ(journal::DecodedField(field), std::nullopt) << field;
}

std::vector<Change> SampleChanges() {
    return {
        {ChangeKind::CreatedFolder, "/s/b/new folder", {}, {}},
        {ChangeKind::CreatedFile, "/s/b/new folder/f\n", {}, {5, 1700000000, 123456789}},
        {ChangeKind::ReplacedFile, "/s/a/\xe9t\xe9", "/s/.Trash-0/files/\xe9t\xe9", {0, -5, 0}},
        {ChangeKind::ReplacedFile, "/s/a/deleted", "", {7, 1, 2}},
    };
}

std::string SampleJournal() {
    std::string text = journal::HeaderLine(1700000000);
    for (const Change& change : SampleChanges())
        text += journal::ChangeLine(change);
    return text;
}

TEST(JournalText, ReadsBackWhatWasWritten) {
    const std::string text = SampleJournal() + journal::ChangeUndoneLine(3) +
                             journal::ChangeUndoneLine(1) + journal::ChangeUndoneLine(9);
    const auto contents = journal::ParseJournal(text);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->startSeconds, 1700000000);
    EXPECT_EQ(contents->changes, SampleChanges());
    EXPECT_EQ(contents->changesUndone, (std::vector<bool>{false, true, false, true}));
    EXPECT_FALSE(contents->undone);
    EXPECT_TRUE(journal::ParseJournal(text + journal::RunUndoneLine())->undone);
}

TEST(JournalText, EachEntryIsOneLine) {
    const std::string text = SampleJournal();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    EXPECT_EQ(journal::ChangeLine(SampleChanges()[1]),
              "created-file /s/b/new%20folder/f%0A 5 1700000000 123456789\n");
}

// A run killed at any moment leaves its journal cut after some byte: every
// entry that ended before the cut reads back, the entry cut off does not.
TEST(JournalText, AJournalCutAnywhereReadsUpToItsLastWholeEntry) {
    const std::string text = SampleJournal();
    const std::vector<Change> all = SampleChanges();
    const std::size_t headerEnd = text.find('\n') + 1;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        const auto contents = journal::ParseJournal(std::string_view(text).substr(0, cut));
        if (cut < headerEnd) {
            EXPECT_FALSE(contents);
            continue;
        }
        ASSERT_TRUE(contents);
        const auto whole = static_cast<std::size_t>(
            std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut), '\n') - 1);
        EXPECT_EQ(contents->changes, std::vector<Change>(all.begin(), all.begin() + whole));
    }
}

TEST(JournalText, LinesNotUnderstoodArePassedOver) {
    EXPECT_FALSE(journal::ParseJournal("something else 1\n"));
    EXPECT_FALSE(journal::ParseJournal("mirvex-journal 2 0\n")); // a later format
    const auto contents =
        journal::ParseJournal(journal::HeaderLine(0) + "renamed /a /b\ncreated-file /a x 1 2\n" +
                              "created-folder %ZZ\n" + journal::ChangeLine(SampleChanges()[0]));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->changes, std::vector<Change>{SampleChanges()[0]});
}

TEST(JournalNames, CarryASequenceNumber) {
    EXPECT_EQ(JournalName(42), "run-0000000042.journal");
    EXPECT_EQ(JournalSequence("run-0000000042.journal"), 42u);
    for (const char* other : {"run-.journal", "run-12x.journal", "run-12.journal~", "notes"})
        EXPECT_EQ(JournalSequence(other), std::nullopt) << other;
}

class RunJournals : public ::testing::Test {
protected:
    test::PrivateUserFolders user;
    test::StringLog log;

    std::vector<std::string> Names() { return platform::JournalNames(); }
    std::string Text(const std::string& name) {
        return test::ReadFile(user.Journals() + "/" + name);
    }
};

TEST_F(RunJournals, ARunThatChangesNothingLeavesNone) {
    { RunJournal journal(log, 100); }
    EXPECT_TRUE(Names().empty());
    EXPECT_FALSE(test::Exists(user.Journals()));
}

TEST_F(RunJournals, EveryChangeIsInTheFileAsSoonAsItIsNoted) {
    RunJournal journal(log, 1700000000);
    journal.NoteCreatedFolder("/x/sub");
    ASSERT_EQ(Names(), std::vector<std::string>{"run-0000000001.journal"});
    EXPECT_EQ(Text(journal.Name()), "mirvex-journal 1 1700000000\ncreated-folder /x/sub\n");
    journal.NoteCreatedFile("/x/sub/f", {3, 4, 5});
    journal.NoteReplacedFile("/x/g", "/t/files/g", {6, 7, 8});
    const auto contents = journal::ParseJournal(Text(journal.Name()));
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->changes.size(), 3u);
    EXPECT_EQ(contents->changes[2],
              (Change{ChangeKind::ReplacedFile, "/x/g", "/t/files/g", {6, 7, 8}}));
    EXPECT_EQ(test::PermissionBits(user.Journals() + "/" + journal.Name()), 0600u);
    EXPECT_EQ(log.text, "");
}

TEST_F(RunJournals, AJournalIsLockedWhileItsRunGoesOn) {
    using Result = platform::JournalFile::Result;
    Result result;
    std::string detail;
    {
        RunJournal journal(log, 0);
        journal.NoteCreatedFolder("/x");
        EXPECT_FALSE(platform::JournalFile::Open(journal.Name(), result, detail));
        EXPECT_EQ(result, Result::Busy);
    }
    EXPECT_TRUE(platform::JournalFile::Open(Names().at(0), result, detail));
}

TEST_F(RunJournals, TheLatestTwentyAreKept) {
    for (int run = 1; run <= 23; ++run) {
        RunJournal journal(log, run);
        journal.NoteCreatedFolder("/run" + std::to_string(run));
    }
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), kJournalsKept);
    EXPECT_EQ(names.front(), JournalName(4));
    EXPECT_EQ(names.back(), JournalName(23));
    EXPECT_NE(Text(names.back()).find("/run23\n"), std::string::npos);
}

TEST_F(RunJournals, AJournalThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn) {
    test::TempTree tree;
    const std::string blocker = tree.Write("state", ""); // a file where the folder should be
    ::setenv("XDG_STATE_HOME", blocker.c_str(), 1);
    RunJournal journal(log, 0);
    journal.NoteCreatedFolder("/a");
    journal.NoteCreatedFolder("/b");
    EXPECT_EQ(log.text, "注意：无法写入同步记录，本次同步从这里起不能撤销（Not a directory）\n");
}

} // namespace
} // namespace mirvex
