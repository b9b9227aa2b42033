// Copies (file_system.h, CopyReplacing): content and last-write time
// carried over, the file replaced kept in the trash or deleted, the change
// told before it is made, and a destination exactly as it was whenever the
// copy does not take place.

#include "contract_fixture.h"
#include "copy_moment_hook.h"
#include "held_folder.h"
#include "system_setup.h"
#include "test_system.h"
#include "trash.h"

#include <filesystem>
#include <fstream>

namespace mirvex::contract {
namespace {

using namespace platform;
namespace fs = std::filesystem;

// Sources are written with kNew and destinations with kOld, so a destination whose time was never
// carried over cannot pass for a finished copy.
constexpr std::int64_t kOld = 1300000000;
constexpr std::int64_t kNew = 1500000000;
// 123456700 ns is 1234567 steps of 100 ns. A file system that keeps times in such steps gives the
// value back unrounded, which lets the tests compare it exactly.
constexpr std::int32_t kNewNs = 123456700; // whole tenths of a microsecond

// What the copy told before its change, and how things stood then.
struct NoteRecorder {
    bool agree = true;
    std::string refusal;
    int calls = 0;
    // Holds the plan of the latest call. It stays default-constructed while calls is 0, so a test
    // that reads it also checks that the note was called.
    PlannedCopy planned;
    // Runs inside the note, before the answer is returned, so it sees the folder after the copy is
    // planned and before the destination changes.
    std::function<void(const PlannedCopy&)> meanwhile;

    // The returned function keeps a pointer to this recorder, which must therefore outlive the
    // CopyReplacing call and must not be moved in between. The tests declare it as a local before
    // the copy.
    NoteFirst Note() {
        return [this](const PlannedCopy& plan) -> Noted {
            ++calls;
            planned = plan;
            // Calling an empty std::function throws std::bad_function_call, and several tests set
            // no callback.
            if (meanwhile)
                meanwhile(plan);
            // The refusal comes after the plan is recorded, so a test can still examine what a
            // refused copy had intended.
            if (!agree)
                return Failure<CopyFailure>{CopyFailure::NotNoted, refusal};
            return Success{};
        };
    }
};

using CopyContract = ContractTest;

TEST_F(CopyContract, MakesANewFileWithTheSourcesContentAndTime) {
    tree.Write("from/src", "new content", kNew, kNewNs);
    tree.MakeFolder("to");
    const FolderHandle to = Held("to/");
    NoteRecorder note;
    std::string destinationWhenTold;
    // Looks at the destination name while the copy waits for its answer. The expected "nothing"
    // shows that a new file does not appear under its name until the note has agreed.
    note.meanwhile = [&](const PlannedCopy&) { destinationWhenTold = EntryText(to, "dst"); };

    const CopyOutcome outcome =
        CopyReplacing(to, "dst", Held("from/"), "src", ReplacedFiles::Trash, note.Note());
    ASSERT_TRUE(outcome.TookPlace()) << outcome.detail;
    EXPECT_EQ(outcome.change, CopyOutcome::Change::Created);
    // The trash was asked for, but no file stood at the destination, so there is nothing to keep.
    EXPECT_TRUE(outcome.kept.Empty());
    EXPECT_EQ(test::ReadFile(tree.Path("to/dst")), "new content");
    const FileLookup found = LookUpFile(to, "dst");
    // "new content" is 3 + 1 + 7 = 11 bytes.
    EXPECT_EQ(found.size, 11);
    EXPECT_EQ(found.lastWriteSeconds, kNew);
    EXPECT_EQ(found.lastWriteNanoseconds, kNewNs);
    EXPECT_EQ(outcome.written, InspectEntry(to, "dst")->identity);
    EXPECT_EQ(Names(ListFolder(to)), ". .. dst"); // no temporary file left

    EXPECT_EQ(note.calls, 1);
    EXPECT_FALSE(note.planned.replacing);
    // The plan already carried the identity that the finished file has, so whoever records the
    // note can later recognise the file by it.
    EXPECT_EQ(note.planned.written, outcome.written);
    EXPECT_EQ(destinationWhenTold, "nothing");
}

// A file replaced goes to the trash, whole and findable where the copy
// said, or is deleted; either way the destination keeps its own
// permissions, and is told of before anything changes.
struct ReplaceCase {
    const char* name;
    ReplacedFiles replaced;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to show the parameter in
// messages. It has to stay in the namespace of ReplaceCase, or the row is printed as raw bytes.
void PrintTo(const ReplaceCase& row, std::ostream* out) {
    *out << row.name;
}

class CopyReplacingAFile : public ContractTest,
                           public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(CopyReplacingAFile, CarriesContentAndTimeAndKeepsOrDeletesTheOldFile) {
    tree.Write("src", "new content", kNew, kNewNs);
    // At 19 bytes against the 11 of the new content, the old file would leave a tail behind if it
    // were overwritten in place without being cut.
    tree.Write("dst", "old content, longer", kOld);
    const fs::perms ownPermissions = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(tree.Path("dst"), ownPermissions);
    // As the system keeps them: Windows keeps only whether a file is
    // read-only, and shows the rest as granted to all.
    const fs::perms permissionsBefore = fs::status(tree.Path("dst")).permissions() & fs::perms::all;
    const FolderHandle folder = Held();
    // Taken before the copy, because afterwards the name "dst" leads to another file and the old
    // identity can no longer be read through it.
    const FileIdentity old = InspectEntry(folder, "dst")->identity;
    NoteRecorder note;
    std::string contentWhenTold, keptWhenTold;
    note.meanwhile = [&](const PlannedCopy& plan) {
        contentWhenTold = test::ReadFile(tree.Path("dst"));
        // Both rows expect "nothing kept", for different reasons. With Delete the plan names no
        // place at all; with Trash it names one, but no file may be there yet. "kept already"
        // would mean the old file was moved before the change was told.
        keptWhenTold =
            plan.kept.Empty() || !InspectKept(plan.kept).file ? "nothing kept" : "kept already";
    };

    const CopyOutcome outcome =
        CopyReplacing(folder, "dst", folder, "src", GetParam().replaced, note.Note());
    ASSERT_TRUE(outcome.TookPlace()) << outcome.detail;
    EXPECT_EQ(outcome.change, CopyOutcome::Change::Replaced);
    EXPECT_EQ(test::ReadFile(tree.Path("dst")), "new content");
    const FileLookup found = LookUpFile(folder, "dst");
    EXPECT_EQ(found.lastWriteSeconds, kNew);
    EXPECT_EQ(found.lastWriteNanoseconds, kNewNs);
    EXPECT_EQ(outcome.written, InspectEntry(folder, "dst")->identity);
    EXPECT_EQ(fs::status(tree.Path("dst")).permissions() & fs::perms::all, permissionsBefore);
    EXPECT_EQ(Names(ListFolder(folder)), ". .. dst src");

    EXPECT_EQ(note.calls, 1);
    EXPECT_TRUE(note.planned.replacing);
    EXPECT_EQ(note.planned.replaced, old);
    EXPECT_EQ(note.planned.written, outcome.written);
    EXPECT_EQ(contentWhenTold, "old content, longer");
    EXPECT_EQ(keptWhenTold, "nothing kept");
    // The place announced has to be the place used, or a record made from the plan would lead to
    // nothing when the old file is looked for.
    EXPECT_EQ(outcome.kept, note.planned.kept);

    // The row that deletes ends here, since the checks below inspect a kept file.
    if (GetParam().replaced == ReplacedFiles::Delete) {
        EXPECT_TRUE(outcome.kept.Empty());
        return;
    }
    ASSERT_FALSE(outcome.kept.Empty());
    const TrashedFile kept = InspectKept(outcome.kept);
    EXPECT_TRUE(kept.trust.Done()) << kept.trust.detail;
    // An empty optional never equals a value, so this also fails when nothing is found at the kept
    // place. The same identity as before shows that the old file itself was moved there rather
    // than a duplicate made of it.
    EXPECT_EQ(kept.file, old);
    EXPECT_EQ(test::ReadFile(PathOfKept(outcome.kept)), "old content, longer");
}

INSTANTIATE_TEST_SUITE_P(Table, CopyReplacingAFile,
                         ::testing::Values(ReplaceCase{"ToTheTrash", ReplacedFiles::Trash},
                                           ReplaceCase{"Deleted", ReplacedFiles::Delete}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& row) {
                             // The name becomes part of the test's name, so GoogleTest requires it
                             // to be unique in the table and made of letters, digits and
                             // underscores only.
                             return std::string(row.param.name);
                         });

TEST_F(CopyContract, LeavesAFileCopiedOntoItselfAsItWas) {
    tree.Write("f", "content", kOld);
    const FolderHandle folder = Held();
    // Taken before the copy and compared afterwards, so that a file rewritten with the same bytes
    // would still show in whatever else EntryText describes.
    const std::string before = EntryText(folder, "f");
    NoteRecorder note;
    const CopyOutcome outcome =
        CopyReplacing(folder, "f", AnotherHandle(folder), "f", ReplacedFiles::Trash, note.Note());
    ASSERT_TRUE(outcome.TookPlace()) << outcome.detail;
    // Copying a file onto itself counts as a copy that took place, with Change::None. The source
    // folder comes through a second handle, so comparing the handles alone would not reveal that
    // both names are one file. As nothing changes, the note is not called either.
    EXPECT_EQ(outcome.change, CopyOutcome::Change::None);
    EXPECT_EQ(EntryText(folder, "f"), before);
    EXPECT_EQ(test::ReadFile(tree.Path("f")), "content");
    EXPECT_EQ(note.calls, 0);
}

// Every way a copy fails leaves the destination as it was, tells nothing,
// and leaves no temporary file behind.
struct FailureCase {
    const char* name;
    // Sets the tree up; false when the system cannot, and the row is skipped.
    bool (*make)(const test::TempTree& tree, const test::PrivateUserFolders& user);
    CopyFailure failure;
    // Relative to the tree. Only the row with a missing folder sets it; the others copy within one
    // folder.
    const char* destinationFolder = "";
};

void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

class CopyFailures : public ContractTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CopyFailures, LeaveTheDestinationAsItWas) {
    const FailureCase& row = GetParam();
    // Written for every row, because the link rows point at it. Its content is checked at the end
    // to catch a copy that wrote through a link.
    tree.Write("target", "target content", kOld);
    if (!row.make(tree, user))
        GTEST_SKIP() << "the system cannot set up " << row.name;
    // Opened only after the row has set up the tree. For "missing/" the handle is not valid, and
    // the copy has to report that as its own failure.
    const FolderHandle folder = Held(row.destinationFolder);
    const std::string before = EntryText(folder, "dst");
    NoteRecorder note;

    const CopyOutcome outcome =
        CopyReplacing(folder, "dst", Held(), "src", ReplacedFiles::Trash, note.Note());
    EXPECT_FALSE(outcome.TookPlace());
    EXPECT_EQ(outcome.failure, row.failure) << outcome.detail;
    EXPECT_EQ(EntryText(folder, "dst"), before);
    // Covers just the rows that leave a readable file at "dst", which all write "old content"
    // there. Where "dst" is a folder, a link, another kind of entry or absent, the EntryText
    // comparison has to do.
    if (LookUpFile(folder, "dst").state == FileLookup::State::Readable) {
        EXPECT_EQ(test::ReadFile(tree.Path("dst")), "old content");
    }
    EXPECT_EQ(test::ReadFile(tree.Path("target")), "target content");
    // "gone" is where the link leading nowhere points. It would appear if the copy created its
    // file through that link.
    EXPECT_FALSE(test::Exists(tree.Path("gone")));
    // Looks in the root of the tree rather than in the destination folder, which does not exist in
    // one of the rows.
    EXPECT_EQ(TemporaryNames(Held()), "");
    EXPECT_EQ(note.calls, 0);
}

// Takes no user folders, so it cannot stand in the table itself. Rows call it from their own
// function, and its constant true lets such a row return the result directly.
bool WithSourceAndOldDestination(const test::TempTree& tree) {
    tree.Write("src", "new content", kNew);
    tree.Write("dst", "old content", kOld);
    return true;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CopyFailures,
    ::testing::Values(FailureCase{"SourceMissing",
                                  [](const test::TempTree& tree, const test::PrivateUserFolders&) {
                                      tree.Write("dst", "old content", kOld);
                                      return true;
                                  },
                                  CopyFailure::SourceNotOpened},
                      FailureCase{"SourceIsALink",
                                  [](const test::TempTree& tree, const test::PrivateUserFolders&) {
                                      tree.Write("dst", "old content", kOld);
                                      // The link leads to a readable file, so a copy that followed
                                      // it would succeed. The expected failure shows that the link
                                      // itself is refused.
                                      return MakeLink("target", tree.Path("src"));
                                  },
                                  CopyFailure::SourceNotOpened},
                      FailureCase{"SourceIsAFolder",
                                  [](const test::TempTree& tree, const test::PrivateUserFolders&) {
                                      tree.Write("dst", "old content", kOld);
                                      tree.MakeFolder("src");
                                      return true;
                                  },
                                  CopyFailure::SourceNotOpened},
                      FailureCase{"DestinationIsAFolder",
                                  [](const test::TempTree& tree, const test::PrivateUserFolders&) {
                                      tree.Write("src", "new content", kNew);
                                      tree.Write("dst/inner", "inner");
                                      return true;
                                  },
                                  CopyFailure::DestinationNotAFile},
                      FailureCase{"DestinationIsALinkToAFile",
                                  [](const test::TempTree& tree, const test::PrivateUserFolders&) {
                                      tree.Write("src", "new content", kNew);
                                      return MakeLink("target", tree.Path("dst"));
                                  },
                                  CopyFailure::DestinationNotAFile},
                      FailureCase{"DestinationIsALinkLeadingNowhere",
                                  [](const test::TempTree& tree, const test::PrivateUserFolders&) {
                                      tree.Write("src", "new content", kNew);
                                      return MakeLink("gone", tree.Path("dst"));
                                  },
                                  CopyFailure::DestinationNotAFile},
                      FailureCase{"DestinationIsOther",
                                  [](const test::TempTree& tree, const test::PrivateUserFolders&) {
                                      tree.Write("src", "new content", kNew);
                                      return MakeOtherEntry(tree.Path("dst"));
                                  },
                                  CopyFailure::DestinationNotAFile},
                      FailureCase{"DestinationReadOnly",
                                  [](const test::TempTree& tree, const test::PrivateUserFolders&) {
                                      WithSourceAndOldDestination(tree);
                                      // With perm_options::remove just these bits are taken away,
                                      // and the file stays readable for the content check. The
                                      // default option, replace, would instead leave the file with
                                      // nothing but the write bits.
                                      fs::permissions(tree.Path("dst"),
                                                      fs::perms::owner_write |
                                                          fs::perms::group_write |
                                                          fs::perms::others_write,
                                                      fs::perm_options::remove);
                                      return true;
                                  },
                                  CopyFailure::DestinationReadOnly},
                      FailureCase{"DestinationFolderMissing",
                                  [](const test::TempTree& tree, const test::PrivateUserFolders&) {
                                      tree.Write("src", "new content", kNew);
                                      return true;
                                  },
                                  CopyFailure::DestinationNotCreated, "missing/"},
                      FailureCase{
                          "NoTrashTakesTheReplacedFile",
                          [](const test::TempTree& tree, const test::PrivateUserFolders& user) {
                              BlockTrash(user);
                              // Source and destination are both in order here, which leaves the
                              // blocked trash as the only obstacle. The copy must then fail rather
                              // than fall back to deleting the old file.
                              return WithSourceAndOldDestination(tree);
                          },
                          CopyFailure::NotTrashed}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

// A change that cannot be noted is not made: the copy fails with the words
// the note gave, the destination stays as it was, and the trash keeps
// nothing of it.
class CopyNotNoted : public ContractTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(CopyNotNoted, IsNotMade) {
    tree.Write("src", "new content", kNew);
    // The row's name selects the case, so it has to match the "NewFile" entry of the table
    // exactly. If that entry were renamed, "dst" would be written and the row would silently
    // repeat "ToTheTrash". Converting to std::string compares the characters rather than the
    // pointers.
    const bool replacing = std::string(GetParam().name) != "NewFile";
    if (replacing)
        tree.Write("dst", "old content", kOld);
    const FolderHandle folder = Held();
    const std::string before = EntryText(folder, "dst");
    NoteRecorder note;
    note.agree = false;
    note.refusal = "the journal could not be written";

    const CopyOutcome outcome =
        CopyReplacing(folder, "dst", folder, "src", GetParam().replaced, note.Note());
    EXPECT_EQ(outcome.failure, CopyFailure::NotNoted);
    EXPECT_EQ(outcome.detail, "the journal could not be written");
    // Exactly one call: a refusal is final, and the copy does not ask again.
    EXPECT_EQ(note.calls, 1);
    EXPECT_EQ(note.planned.replacing, replacing);
    EXPECT_EQ(EntryText(folder, "dst"), before);
    if (replacing) {
        EXPECT_EQ(test::ReadFile(tree.Path("dst")), "old content");
    }
    EXPECT_EQ(TemporaryNames(folder), "");
    // The plan may already name a place in the trash. After the refusal that place must hold no
    // file.
    if (!note.planned.kept.Empty()) {
        EXPECT_FALSE(InspectKept(note.planned.kept).file.has_value());
    }
    // A place is planned only when a file is replaced and not deleted. "ToTheTrash" gives !true ||
    // false, so kept is filled; "Deleted" gives !true || true and "NewFile" gives !false, so both
    // expect it empty.
    EXPECT_EQ(note.planned.kept.Empty(),
              !replacing || GetParam().replaced == ReplacedFiles::Delete);
}

INSTANTIATE_TEST_SUITE_P(Table, CopyNotNoted,
                         ::testing::Values(ReplaceCase{"ToTheTrash", ReplacedFiles::Trash},
                                           ReplaceCase{"Deleted", ReplacedFiles::Delete},
                                           ReplaceCase{"NewFile", ReplacedFiles::Trash}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& row) {
                             return std::string(row.param.name);
                         });

// A source changed while it is copied (caught once the copy has read its
// first block) gives no copy: what was read may be part old and part new,
// or cut short, and the destination stays exactly as it was.
struct ChangeCase {
    const char* name;
    void (*change)(const std::string& source);
};

void PrintTo(const ChangeCase& row, std::ostream* out) {
    *out << row.name;
}

// 3 << 20 is 3145728 bytes, or 3 MiB.
constexpr std::size_t kLargeSource = 3u << 20; // more than one block, however a copy reads

class SourceChangedWhileCopied : public ContractTest,
                                 public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SourceChangedWhileCopied, GivesNoCopy) {
    tree.Write("src", std::string(kLargeSource, 's'), kNew);
    tree.Write("dst", "old content", kOld);
    const FolderHandle folder = Held();
    const std::string before = EntryText(folder, "dst");
    // Counts the runs of the hook, to show that the source really was changed, and only once,
    // during the copy.
    int changes = 0;
    // The hook needs a name: an unnamed temporary would be destroyed at the end of this statement,
    // before the copy starts.
    const test::CopyMomentHook hook(CopyMoment::FirstBlockRead, [&] {
        ++changes;
        GetParam().change(tree.Path("src"));
    });
    NoteRecorder note;

    const CopyOutcome outcome =
        CopyReplacing(folder, "dst", folder, "src", ReplacedFiles::Trash, note.Note());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(outcome.failure, CopyFailure::SourceChanged) << outcome.detail;
    EXPECT_EQ(EntryText(folder, "dst"), before);
    // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, which on failure could print the 3
    // MiB of a source copied by mistake.
    EXPECT_TRUE(test::ReadFile(tree.Path("dst")) == "old content");
    EXPECT_EQ(TemporaryNames(folder), "");
    EXPECT_EQ(note.calls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SourceChangedWhileCopied,
    ::testing::Values(
        ChangeCase{"CutShort", [](const std::string& source) { fs::resize_file(source, 1024); }},
        ChangeCase{"Grown",
                   [](const std::string& source) {
                       // The stream is a temporary, destroyed at the end of the statement. That
                       // flushes and closes it, so the added bytes are in the file before the copy
                       // reads on.
                       std::ofstream(source, std::ios::binary | std::ios::app) << "more";
                   }},
        ChangeCase{"WrittenToInPlace",
                   [](const std::string& source) {
                       // Opening for both reading and writing keeps the content, whereas
                       // std::ios::out alone would empty the file and turn this row into another
                       // "CutShort".
                       std::fstream file(source, std::ios::binary | std::ios::in | std::ios::out);
                       // Starts at byte 3145724, so the four bytes of "new!" end exactly at the
                       // old end of the file. The size stays the same, and a check of the size
                       // alone would miss this change.
                       file.seekp(kLargeSource - 4);
                       file << "new!";
                   }}),
    [](const ::testing::TestParamInfo<ChangeCase>& row) { return std::string(row.param.name); });

// A FIFO is never opened as a source: its writer, waiting for a reader,
// goes on waiting, and its message stays for the reader it waits for.
TEST_F(CopyContract, NeverOpensAFifoAsItsSource) {
    tree.Write("dst", "old content", kOld);
    if (!MakeOtherEntry(tree.Path("src")))
        GTEST_SKIP() << "the system makes no FIFOs";
    WaitingFifoWriter writer(tree.Path("src"), "a message");
    if (writer.WhyNot())
        GTEST_SKIP() << *writer.WhyNot();
    const FolderHandle folder = Held();
    const std::string before = EntryText(folder, "dst");
    NoteRecorder note;

    const CopyOutcome outcome =
        CopyReplacing(folder, "dst", folder, "src", ReplacedFiles::Trash, note.Note());
    EXPECT_EQ(outcome.failure, CopyFailure::SourceNotOpened) << outcome.detail;
    // Asked before TakeMessage, which itself takes the part of the reader the writer is waiting
    // for.
    EXPECT_FALSE(writer.OpenedByAnyone());
    EXPECT_EQ(writer.TakeMessage(), "a message");
    EXPECT_EQ(EntryText(folder, "dst"), before);
    EXPECT_EQ(note.calls, 0);
}

// A copy killed at any moment (as by `kill -9`) leaves no file under a
// temporary name, and the destination as it was: the copy has no name
// while it is written, nor when its change is noted.
struct KillCase {
    const char* name;
    bool replacing;
    // When true the process dies in the hook, with most of the source still unread, and the note
    // is never reached.
    bool atFirstBlock; // otherwise when the change is noted
};

void PrintTo(const KillCase& row, std::ostream* out) {
    *out << row.name;
}

class CopyKilled : public ContractTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(CopyKilled, LeavesNoTemporaryName) {
    const KillCase& row = GetParam();
    tree.Write("src", std::string(kLargeSource, 's'), kNew);
    if (row.replacing)
        tree.Write("dst", "old content", kOld);
    const FolderHandle folder = Held();
    const std::string before = EntryText(folder, "dst");

    // SIGKILL can be neither caught nor ignored, so no destructor or handler of the child gets to
    // clean up. Whatever the checks find is what the copy had on disk at that moment.
    const auto killNow = [] { test::RaiseSignal(test::Signal::Kill); };
    // The copy runs in a child process so that the test outlives the kill. The folder handle and
    // the description from before belong to the parent, which does all the checking once the child
    // has ended.
    const auto end = test::RunInChild([&] {
        // Installed for every row, but it acts only when atFirstBlock is set. In the other rows
        // the copy reads on until it calls the note, and is killed there.
        const test::CopyMomentHook hook(CopyMoment::FirstBlockRead, [&] {
            if (row.atFirstBlock)
                killNow();
        });
        (void)CopyReplacing(folder, "dst", folder, "src", ReplacedFiles::Trash,
                            [&](const PlannedCopy&) -> Noted {
                                killNow();
                                // Needed for the return type; the kill ends the process first.
                                // Should it not, the copy would be made and the checks on the
                                // child's end would fail.
                                return Success{};
                            });
    });
    if (!end)
        GTEST_SKIP() << "the system starts no copy of a running test";
    // A child that ended by itself instead of by the signal shows its exit status here.
    EXPECT_FALSE(end->exited) << end->status;
    EXPECT_EQ(end->signal, test::SignalNumber(test::Signal::Kill));
    EXPECT_EQ(TemporaryNames(folder), "");
    EXPECT_EQ(EntryText(folder, "dst"), before);
    if (row.replacing) {
        EXPECT_TRUE(test::ReadFile(tree.Path("dst")) == "old content");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CopyKilled,
                         ::testing::Values(KillCase{"NewFileWhenNoted", false, false},
                                           KillCase{"ReplacingWhenNoted", true, false},
                                           KillCase{"ReplacingAtFirstBlock", true, true}),
                         [](const ::testing::TestParamInfo<KillCase>& row) {
                             return std::string(row.param.name);
                         });

// A process out of descriptors: each step that cannot open what it needs
// fails as that step, in the system's words for running out, and leaves
// the destination as it was; with enough to spare, the copy takes place.
TEST_F(CopyContract, OutOfDescriptorsFailsAsTheStepThatNeededOne) {
    tree.Write("src", "new content", kNew);
    tree.Write("dst", "old content", kOld);
    // Opened before the descriptors are limited, so the number to spare counts what the copy
    // itself opens.
    const FolderHandle folder = Held();
    const std::string before = EntryText(folder, "dst");
    // The steps in the order a copy takes them.
    const std::vector<CopyFailure> steps = {
        CopyFailure::SourceNotOpened, CopyFailure::DestinationNotCreated, CopyFailure::NotTrashed};
    // Index of the latest step seen to fail. It only moves forward over all the rounds, which is
    // how the order of the steps is checked.
    std::size_t step = 0;
    bool tookPlace = false;
    // Gives the copy one more descriptor each round until it succeeds. If 31 to spare are still
    // not enough, the loop ends with tookPlace false and the check after it fails. Every round can
    // use the same files, because a failed copy leaves them as they were.
    for (int spare = 0; spare < 32 && !tookPlace; ++spare) {
        // Adds the current number to each failure message of the round, which otherwise would not
        // tell the rounds apart.
        SCOPED_TRACE("descriptors to spare: " + std::to_string(spare));
        CopyOutcome outcome;
        if (!test::WithSpareDescriptors(spare, [&] {
                outcome = CopyReplacing(folder, "dst", folder, "src", ReplacedFiles::Trash);
            }))
            GTEST_SKIP() << "the system sets no limit on open files";
        tookPlace = outcome.TookPlace();
        if (tookPlace)
            break;
        EXPECT_EQ(outcome.detail, test::OutOfDescriptorsText());
        // Moves on to the step that failed. Repeating a step or passing one over is accepted,
        // going back is not. If DestinationNotCreated has brought step to 1, a later
        // SourceNotOpened finds no match from there on, step reaches 3, and the check below fails.
        while (step < steps.size() && steps[step] != outcome.failure)
            ++step;
        EXPECT_LT(step, steps.size())
            << "failed as " << static_cast<int>(outcome.failure) << ", out of the steps' order";
        // With none to spare, the first thing the copy opens must fail, and that is the source.
        if (spare == 0) {
            EXPECT_EQ(outcome.failure, CopyFailure::SourceNotOpened);
        }
        EXPECT_EQ(EntryText(folder, "dst"), before);
        EXPECT_EQ(TemporaryNames(folder), "");
    }
    EXPECT_TRUE(tookPlace);
    // Read after the limited call has returned, since reading the file needs a descriptor too.
    EXPECT_EQ(test::ReadFile(tree.Path("dst")), "new content");
}

} // namespace
} // namespace mirvex::contract
