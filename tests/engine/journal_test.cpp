// Run journals: the text format, a journal cut off anywhere, and the files
// a run leaves (one per run that changed anything, the last 20 kept).

#include "journal_format.h"
#include "journal_opening.h"
#include "journal_store.h"
#include "path_parts.h"
#include "private_user_folders.h"
#include "run_journal.h"
#include "temp_tree.h"
#include "test_system.h"
#include "undo_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvex {
namespace {

using test::Taken;

using journal::Change;
using journal::ChangeKind;
using journal::Contents;
using platform::FileIdentity;
using platform::FolderId;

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
    const FolderId b{2049, 7};
    const FileIdentity written{
        {5, 1700000000, 123456789}, {{2049, 12}}, 1000, platform::BirthTime{1690000000, 5}};
    const FileIdentity old{{9, -5, 0}, {{2049, 13}}, 0};
    return {
        {ChangeKind::CreatedFolder, "/s/b/new folder", b, {}, {}, {}, ".new folder.mirvex-0a"},
        {ChangeKind::CreatedFile, "/s/b/new folder/f\n", {2049, 8}, {}, {}, written, {}},
        {ChangeKind::ReplacedFile,
         "/s/a/\xe9t\xe9",
         {2049, 9},
         {"/s/.Trash-0/files/\xe9t\xe9"},
         old,
         written,
         {}},
        {ChangeKind::ReplacedFile, "/s/a/deleted", {2049, 9}, {}, old, written, {}},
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
                             journal::NotMadeLine(1) + journal::ChangeUndoneLine(9) +
                             journal::FolderMadeLine(0, {2049, 77}) +
                             journal::FolderMadeLine(2, {2049, 78}); // no folder: passed over
    const auto contents = journal::ParseJournal(text);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->startSeconds, 1700000000);
    EXPECT_EQ(contents->changes, SampleChanges());
    // Identities match without a birth time: each is checked on its own.
    for (std::size_t i = 0; i < SampleChanges().size(); ++i) {
        EXPECT_EQ(contents->changes[i].written.born, SampleChanges()[i].written.born) << i;
        EXPECT_EQ(contents->changes[i].old.born, SampleChanges()[i].old.born) << i;
    }
    EXPECT_EQ(contents->settled, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(contents->made,
              (std::vector<std::optional<FolderId>>{FolderId{{2049, 77, 0}}, std::nullopt,
                                                    std::nullopt, std::nullopt}));
    EXPECT_FALSE(contents->undone);
    EXPECT_TRUE(journal::ParseJournal(text + journal::RunUndoneLine())->undone);
}

// A key of two numbers as this system writes it: with as many fields as
// its keys have (a third, 0, where keys have three).
std::string Key(const std::string& twoFields) {
    std::string text = twoFields;
    for (std::size_t field = 2; field < platform::FileKeyFields(); ++field)
        text += ":0";
    return text;
}

TEST(JournalText, EachEntryIsOneLine) {
    const std::string text = SampleJournal();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    EXPECT_EQ(journal::ChangeLine(SampleChanges()[1]),
              "create-file /s/b/new%20folder/f%0A " + Key("2049:8") + " " + Key("2049:12") +
                  ":5:1700000000:123456789:1000:1690000000:5\n");
    EXPECT_EQ(journal::ChangeLine(SampleChanges()[3]),
              "replace /s/a/deleted " + Key("2049:9") + " - " + Key("2049:13") + ":9:-5:0:0 " +
                  Key("2049:12") + ":5:1700000000:123456789:1000:1690000000:5\n");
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

// Lines of runs before folders were made under a temporary name, and
// before files' birth times were kept, read as they always did.
TEST(JournalText, LinesOfTheEarlierFormReadAsBefore) {
    const std::string text = journal::HeaderLine(1) + "create-folder /s/b/d " + Key("2049:7") +
                             "\ncreate-file /s/b/f " + Key("2049:8") + " " + Key("2049:12") +
                             ":5:1700000000:123456789:1000\n";
    const auto contents = journal::ParseJournal(text);
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->changes.size(), 2u);
    EXPECT_EQ(contents->changes[0].path, "/s/b/d");
    EXPECT_EQ(contents->changes[0].madeAs, "");
    EXPECT_EQ(contents->changes[1].written.key, (platform::FileKey{{2049, 12, 0}}));
    EXPECT_EQ(contents->changes[1].written.size, 5);
    EXPECT_EQ(contents->changes[1].written.born, std::nullopt);
}

// One file's identity as it was noted, and as it is found: a birth time
// that differs tells another file, one noted without any tells nothing.
TEST(JournalText, BirthTimesTellFilesApartWhereBothAreKnown) {
    const FileIdentity noted{{5, 1700000000, 0}, {{2049, 12}}, 1000, platform::BirthTime{10, 1}};
    FileIdentity other = noted;
    other.born = platform::BirthTime{10, 2};
    FileIdentity unknown = noted;
    unknown.born.reset();
    EXPECT_NE(noted, other);
    EXPECT_EQ(noted, unknown);
    EXPECT_EQ(unknown, other);
    const std::string malformed = journal::HeaderLine(1) + "create-file /s/f " + Key("2049:8") +
                                  " " + Key("2049:12") + ":5:1700000000:0:1000:10\n";
    EXPECT_TRUE(journal::ParseJournal(malformed)->changes.empty());
}

TEST(JournalText, LinesNotUnderstoodArePassedOver) {
    EXPECT_FALSE(journal::ParseJournal("something else 1\n"));
    EXPECT_FALSE(journal::ParseJournal("mirvex-journal 3 0\n")); // a later format
    // An earlier format names no identities: undo could not tell its
    // changes from what others put there since.
    EXPECT_FALSE(journal::ParseJournal("mirvex-journal 1 0\ncreated-folder /a\n"));
    const auto contents = journal::ParseJournal(
        journal::HeaderLine(0) + "renamed /a /b\ncreate-file /a 1:2 1:2:3:4:5\n" +
        "create-folder %ZZ 1:2\ncreate-folder /a 1\nnot-made x\nfolder-made 0 1:2\n" +
        journal::ChangeLine(SampleChanges()[0]));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->changes, std::vector<Change>{SampleChanges()[0]});
}

// The run's two folders, any bytes in them, read back from their line; a
// journal without one (from before runs noted them), or with one not well
// formed, reads as having none, with every change it notes.
TEST(JournalText, TheRunsFoldersReadBack) {
    const journal::RunFolders folders{"/s/two words/\xff\n", ""};
    const std::string change = journal::ChangeLine(SampleChanges()[0]);
    const auto contents =
        journal::ParseJournal(journal::HeaderLine(5) + journal::FoldersLine(folders) + change);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->folders, folders);
    EXPECT_EQ(contents->changes, std::vector<Change>{SampleChanges()[0]});
    for (const std::string line : {"", "folders /a\n", "folders /a /b /c\n", "folders %ZZ /b\n"}) {
        const auto without = journal::ParseJournal(journal::HeaderLine(5) + line + change);
        ASSERT_TRUE(without) << line;
        EXPECT_EQ(without->folders, std::nullopt) << line;
        EXPECT_EQ(without->changes, std::vector<Change>{SampleChanges()[0]}) << line;
    }
}

TEST(JournalNames, CarryASequenceNumber) {
    EXPECT_EQ(JournalName(42), "run-0000000042.journal");
    EXPECT_EQ(JournalSequence("run-0000000042.journal"), 42u);
    for (const char* other : {"run-.journal", "run-12x.journal", "run-12.journal~", "notes"})
        EXPECT_EQ(JournalSequence(other), std::nullopt) << other;
}

const journal::RunFolders kFolders{"/s/a b/", "/s/数/"};

class RunJournals : public ::testing::Test {
protected:
    test::PrivateUserFolders user;
    test::TempTree tree;

    std::vector<std::string> Names() { return platform::JournalNames(); }
    std::string Text(const std::string& name) {
        return test::ReadFile(user.Journals() + "/" + name);
    }
    // Notes the folder `name` of the tree's top folder as about to be made.
    std::optional<std::size_t> NoteFolder(RunJournal& journal, const std::string& name) {
        std::string detail;
        return journal.NoteFolder(platform::OpenNamedFolder(tree.Root()), name, detail);
    }
};

TEST_F(RunJournals, ARunThatChangesNothingLeavesNone) {
    {
        RunJournal journal(100, kFolders);
        // Made and locked from the start: an undo meanwhile sees the run.
        EXPECT_EQ(Names().size(), 1u);
        const auto index = NoteFolder(journal, "a");
        ASSERT_TRUE(index);
        journal.NotMade(*index);
    }
    EXPECT_TRUE(Names().empty());
}

TEST_F(RunJournals, EveryChangeIsInTheFileBeforeItIsMade) {
    RunJournal journal(1700000000, kFolders);
    ASSERT_EQ(Names(), std::vector<std::string>{"run-0000000001.journal"});
    // The run's folders come with the first line, in the same entry.
    EXPECT_EQ(Text(journal.Name()),
              "mirvex-journal 2 1700000000\nfolders /s/a%20b/ /s/%E6%95%B0/\n");
    EXPECT_EQ(NoteFolder(journal, "sub"), 0u);
    journal.FolderMade(0, {1, 2});
    platform::PlannedCopy planned;
    planned.replacing = true;
    planned.kept = {"/t/files/g"};
    planned.replaced = {{4, 5, 6}, {{1, 3}}, 7};
    planned.written = {{9, 10, 11}, {{1, 8}}, 12};
    std::string detail;
    EXPECT_EQ(journal.NoteCopy(platform::OpenNamedFolder(tree.Root()), "g", planned, detail), 1u);
    const auto contents = journal::ParseJournal(Text(journal.Name()));
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->changes.size(), 2u);
    const auto top = platform::IdentityOf(platform::OpenNamedFolder(tree.Root()));
    ASSERT_TRUE(top);
    EXPECT_EQ(contents->changes[0].path, tree.Path("sub"));
    EXPECT_EQ(contents->made[0], (FolderId{{1, 2, 0}}));
    EXPECT_EQ(contents->changes[1], (Change{ChangeKind::ReplacedFile,
                                            tree.Path("g"),
                                            *top,
                                            {"/t/files/g"},
                                            planned.replaced,
                                            planned.written,
                                            {}}));
    if (test::Can(test::Need::PermissionBits)) {
        EXPECT_EQ(test::PermissionBits(user.Journals() + "/" + journal.Name()), 0600u);
    }
}

TEST_F(RunJournals, AJournalIsLockedWhileItsRunGoesOn) {
    using Result = platform::JournalFile::Result;
    Result result;
    std::string detail;
    {
        RunJournal journal(0, kFolders);
        EXPECT_FALSE(Taken(platform::JournalFile::Open(journal.Name()), result, detail));
        EXPECT_EQ(result, Result::Busy);
        journal.FolderMade(*NoteFolder(journal, "x"), {1, 2});
    }
    EXPECT_TRUE(Taken(platform::JournalFile::Open(Names().at(0)), result, detail));
}

// Two runs that take the same number at the same moment: the second
// finds the name taken and never writes into the first one's journal.
TEST_F(RunJournals, AJournalIsNeverMadeTwiceWithOneName) {
    using Result = platform::JournalFile::Result;
    Result result;
    std::string detail;
    const auto first =
        Taken(platform::JournalFile::Create("run-0000000007.journal"), result, detail);
    ASSERT_TRUE(first) << detail;
    ASSERT_TRUE(first->Append("first run\n").has_value());
    const auto second =
        Taken(platform::JournalFile::Create("run-0000000007.journal"), result, detail);
    EXPECT_FALSE(second);
    EXPECT_EQ(result, Result::NameTaken);
    EXPECT_EQ(Text("run-0000000007.journal"), "first run\n");
}

// A journal pushed out by newer ones while an undo holds it (locked) stays.
TEST_F(RunJournals, AnOldJournalStillLockedIsNotRemoved) {
    for (int run = 1; run <= 20; ++run) {
        RunJournal journal(run, kFolders);
        journal.FolderMade(*NoteFolder(journal, "run" + std::to_string(run)), {1, 2});
    }
    using Result = platform::JournalFile::Result;
    Result result;
    std::string detail;
    const auto held = Taken(platform::JournalFile::Open(JournalName(1)), result, detail);
    ASSERT_TRUE(held) << detail;
    {
        RunJournal journal(21, kFolders);
        journal.FolderMade(*NoteFolder(journal, "run21"), {1, 2});
    }
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), kJournalsKept + 1);
    EXPECT_EQ(names.front(), JournalName(1));
    EXPECT_EQ(names.back(), JournalName(21));
}

TEST_F(RunJournals, TheLatestTwentyAreKept) {
    for (int run = 1; run <= 23; ++run) {
        RunJournal journal(run, kFolders);
        journal.FolderMade(*NoteFolder(journal, "run" + std::to_string(run)), {1, 2});
    }
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), kJournalsKept);
    EXPECT_EQ(names.front(), JournalName(4));
    EXPECT_EQ(names.back(), JournalName(23));
    EXPECT_NE(Text(names.back()).find(test::SystemPath("/run23 ")), std::string::npos);
}

// A change whose note cannot be written must not be made: each note says
// why, and none is written into a journal that is not the user's own.
TEST_F(RunJournals, ANoteThatCannotBeWrittenIsRefusedWithTheReason) {
    struct Case {
        const char* name;
        std::function<void(const std::string& state)> prepare;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a file where the folder should be",
         [&](const std::string& state) { tree.Write(NamePart(state), ""); },
         test::ErrorText(test::SystemError::NotAFolder)},
        {"a folder others may write",
         [&](const std::string& state) {
             test::Require(test::Need::PermissionBits);
             ASSERT_TRUE(test::MakeFolderWithBits(state, 0700));
             ASSERT_TRUE(test::MakeFolderWithBits(test::JournalsFolderBelow(state), 0700));
             ASSERT_TRUE(test::SetPermissionBits(test::JournalsFolderBelow(state), 0777));
         },
         texts::kStateFolderOpenToOthers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string state = tree.Path(std::string("state-") + std::to_string(&c - &cases[0]));
        try {
            c.prepare(state);
        } catch (const test::Unavailable& unavailable) {
            GTEST_SKIP() << unavailable.why;
        }
        test::SetEnvironment(test::JournalsVariable(), state);
        RunJournal journal(0, kFolders);
        for (const char* name : {"a", "b"}) { // and not only the first
            std::string detail;
            EXPECT_FALSE(journal.NoteFolder(platform::OpenNamedFolder(tree.Root()), name, detail));
            EXPECT_EQ(detail, c.reason);
        }
    }
}

} // namespace
} // namespace mirvex
