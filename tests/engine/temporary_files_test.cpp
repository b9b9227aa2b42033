// The temporary files of copies: never taken for user data, cleared away
// when their writer is gone, never left behind by a copy that is stopped.

#include "copy_moment_hook.h"
#include "expected_log.h"
#include "file_facts.h"
#include "file_system.h"
#include "folder_walk.h"
#include "path_shortcuts.h"
#include "private_user_folders.h"
#include "run_command.h"
#include "temp_tree.h"
#include "test_host.h"
#include "test_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

namespace mirvex {
namespace {

using test::CopyFileContent;
using test::Exists;
using test::ListNames;
using test::ReadFile;
using test::TempTree;
using test::TestHost;

const std::string kTemporary = ".f.mirvex-0123456789abcdef";
// A hidden name of the user's that merely ends in sixteen hexadecimal digits,
// as long as a temporary name.
constexpr const char* kUsersHexName = ".my-notes-0123456789abcdef";

struct NameCase {
    const char* name;
    std::string forName;
    std::size_t keptBytes; // of forName, after the leading '.'
};

class TemporaryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(TemporaryNames, FitTheLongestNameAndNeverCutACharacter) {
    const std::string made = platform::TemporaryNameFor(GetParam().forName);
    EXPECT_LE(made.size(), 255u);
    EXPECT_TRUE(platform::IsTemporaryName(made)) << made;
    EXPECT_EQ(made.substr(1, GetParam().keptBytes),
              GetParam().forName.substr(0, GetParam().keptBytes));
    EXPECT_EQ(made.compare(1 + GetParam().keptBytes, 8, ".mirvex-"), 0) << made;
    EXPECT_NE(platform::TemporaryNameFor(GetParam().forName), made); // a fresh one each time
}

std::string Repeat(const std::string& piece, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += piece;
    return result;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TemporaryNames,
    ::testing::Values(NameCase{"Short", "report.txt", 10},
                      NameCase{"LongestAscii", std::string(255, 'n'), 230},
                      // 230 bytes would end inside the 77th three-byte character.
                      NameCase{"LongestChinese", Repeat("文", 85), 228},
                      // A four-byte character straddling the limit.
                      NameCase{"FourByteAtTheLimit", std::string(228, 'a') + "😀" + "b", 228}),
    [](const ::testing::TestParamInfo<NameCase>& row) { return row.param.name; });

TEST(TemporaryNames, OnlyTheCopysOwnAreRecognised) {
    for (const char* name : {".f.mirvex-0123456789abcdef", ". .mirvex-ffffffffffffffff"})
        EXPECT_TRUE(platform::IsTemporaryName(name)) << name;
    for (const char* name :
         {"f.mirvex-0123456789abcdef", ".f.mirvex-0123456789ABCDEF", ".f.mirvex-0123456789abcde",
          "..mirvex-0123456789abcdef", ".f.mirvex-0123456789abcdefx", ".f.mirvex-", kUsersHexName})
        EXPECT_FALSE(platform::IsTemporaryName(name)) << name;
}

class TemporaryFilesInAWalk : public ::testing::Test {
protected:
    TemporaryFilesInAWalk() {
        a = tree.MakeFolder("A");
        b = tree.MakeFolder("B");
        host.path1 = a;
        host.path2 = b;
    }
    test::PrivateUserFolders user;
    TempTree tree;
    TestHost host;
    std::string a, b;
};

// One whose writer is gone (nobody holds its lock) goes to the trash, since
// a file of the user's may bear such a name, and is said so.
TEST_F(TemporaryFilesInAWalk, AStaleOneIsRemovedAndNeverCopied) {
    tree.Write("A/" + kTemporary, "half a copy");
    tree.Write("A/f", "f");
    RunCommand(host);
    EXPECT_FALSE(Exists(a + kTemporary));
    EXPECT_EQ(ReadFile(user.Trash() + "/files/" + kTemporary), "half a copy");
    EXPECT_EQ(ListNames(b), "f");
    EXPECT_EQ(host.log.text.find("找到文件名:" + kTemporary), std::string::npos);
    EXPECT_NE(host.log.text.find(test::EntryLine("..") + "已清除中断的复制留下的临时文件：" +
                                 kTemporary + "\n" + test::EntryLine("f")),
              std::string::npos)
        << host.log.text;
}

// A name that merely ends like a temporary one is the user's file: compared
// and copied like any other, never cleared away.
TEST_F(TemporaryFilesInAWalk, AUsersDotNameEndingInHexDigitsIsCopied) {
    tree.Write(std::string("A/") + kUsersHexName, "mine");
    RunCommand(host);
    EXPECT_EQ(ReadFile(a + kUsersHexName), "mine");
    EXPECT_EQ(ReadFile(b + kUsersHexName), "mine");
    EXPECT_FALSE(Exists(user.Trash() + "/files/" + kUsersHexName));
    EXPECT_NE(host.log.text.find(test::EntryLine(kUsersHexName)), std::string::npos);
    EXPECT_EQ(host.copiesDone, 1);
}

// One that another run is writing (it holds the lock) is left alone.
TEST_F(TemporaryFilesInAWalk, ALiveOneIsLeftAloneAndNeverCopied) {
    const std::string path = tree.Write("A/" + kTemporary, "being written");
    const bool locked = test::WhileLockedElsewhere(path, [&] { RunCommand(host); });
    ASSERT_TRUE(locked);
    EXPECT_EQ(ReadFile(path), "being written");
    EXPECT_EQ(ListNames(b), "");
    EXPECT_EQ(host.log.text.find(kTemporary), std::string::npos);
}

// A dry run changes nothing, stale temporary files included; nor does a
// backup that goes one way on path 1's side.
TEST_F(TemporaryFilesInAWalk, ADryRunOrABackupIntoPath2LeavesAStaleOne) {
    tree.Write("A/" + kTemporary, "half a copy");
    for (const bool dryRun : {true, false}) {
        host.changesAllowed = !dryRun;
        host.syncMethod = dryRun ? SyncMethod::NewerOrLargerWins : SyncMethod::OnlyIntoPath2;
        RunCommand(host);
        EXPECT_TRUE(Exists(a + kTemporary)) << dryRun;
        EXPECT_EQ(host.log.text.find(kTemporary), std::string::npos) << dryRun;
    }
}

// Path 2's side is written in every run that copies, one-way runs included,
// whose passes never list it: its stale temporary files are cleared all the
// same, at every level, with the same line; path 1's never in a backup into
// path 2, nor anything in a dry run, nor path 2's in a one-way compare,
// which reads no more than it did. Each row puts a stale one in `folder`.
struct SideTwoCase {
    const char* name;
    const char* folder; // "A/" or "B/", and a sub-folder below
    SyncMethod sync;
    bool twoWay;
    bool dryRun;
    bool cleared;
    bool autoSync = true;
};

void PrintTo(const SideTwoCase& c, std::ostream* out) {
    *out << c.name;
}

class StaleOnEitherSide : public TemporaryFilesInAWalk,
                          public ::testing::WithParamInterface<SideTwoCase> {};

TEST_P(StaleOnEitherSide, IsClearedWhereTheRunMayWrite) {
    const SideTwoCase& c = GetParam();
    tree.Write("A/sub/f", "f");
    tree.MakeFolder("B/sub");
    const std::string stale =
        tree.Write(std::string(c.folder) + kTemporary, std::string(5000, 't'));
    host.syncMethod = c.sync;
    host.twoWay = c.twoWay;
    host.changesAllowed = !c.dryRun;
    host.autoSync = c.autoSync;
    RunCommand(host);
    EXPECT_EQ(Exists(stale), !c.cleared);
    const std::string line = "已清除中断的复制留下的临时文件：" + kTemporary + "\n";
    const std::size_t at = host.log.text.find(line);
    EXPECT_EQ(at != std::string::npos, c.cleared) << host.log.text;
    if (c.cleared) {
        EXPECT_EQ(ReadFile(user.Trash() + "/files/" + kTemporary), std::string(5000, 't'));
        EXPECT_EQ(host.log.text.find(line, at + 1), std::string::npos); // once
    }
    EXPECT_EQ(host.log.text.find("找到文件名:" + kTemporary), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StaleOnEitherSide,
    ::testing::Values(
        SideTwoCase{"OneWayDestination", "B/", SyncMethod::NewerOrLargerWins, false, false, true},
        SideTwoCase{"OneWayDestinationBelow", "B/sub/", SyncMethod::NewerOrLargerWins, false, false,
                    true},
        SideTwoCase{"BackupDestination", "B/sub/", SyncMethod::OnlyIntoPath2, false, false, true},
        SideTwoCase{"TwoWayPath2", "B/", SyncMethod::NewerOrLargerWins, true, false, true},
        SideTwoCase{"BackupSource", "A/sub/", SyncMethod::OnlyIntoPath2, false, false, false},
        SideTwoCase{"BackupSourceBothWaysWalked", "A/sub/", SyncMethod::OnlyIntoPath2, true, false,
                    false},
        SideTwoCase{"DryRun", "B/sub/", SyncMethod::NewerOrLargerWins, false, true, false},
        SideTwoCase{"OneWayCompareOnly", "B/sub/", SyncMethod::NewerOrLargerWins, false, false,
                    false, false},
        SideTwoCase{"TwoWayCompareOnlyPath2", "B/sub/", SyncMethod::NewerOrLargerWins, true, false,
                    true, false}),
    [](const auto& row) { return std::string(row.param.name); });

// A copy killed part-way, with no chance to clean up: the file size limit
// kills it when it writes beyond the limit, as kill -9 would at that moment.
TEST(StoppedCopies, AKilledCopyLeavesTheDestinationAndNothingElse) {
    TempTree tree;
    const auto source = tree.Write("src", std::string(4 << 20, 's'));
    const auto destination = tree.Write("dst", "old", 1000000000);
    MIRVEX_SKIP_WITHOUT(ChildProcesses);
    const auto ended = test::RunInChild([&] {
        test::LimitFileSizeOrDie(1 << 20);
        CopyFileContent(destination, source);
    });
    ASSERT_TRUE(ended);
    ASSERT_FALSE(ended->exited) << ended->status;
    EXPECT_EQ(ended->signal, test::SignalNumber(test::Signal::FileSizeExceeded));
    EXPECT_EQ(ReadFile(destination), "old");
    EXPECT_EQ(ListNames(tree.Root()), "dst src");
}

// A termination signal during copies ends the program with 128 plus the
// signal's number, the destination whole (old or new) and nothing left over.
TEST(StoppedCopies, ATerminationSignalRemovesTheTemporaryFile) {
    TempTree tree;
    const std::string content(32 << 20, 'n');
    const auto source = tree.Write("src", content);
    const auto destination = tree.Write("dst", "old");
    MIRVEX_SKIP_WITHOUT(ChildProcesses);
    for (const test::Signal signal : {test::Signal::Terminate, test::Signal::HangUp}) {
        // The signal comes once the copies are under way.
        const auto ended = test::StopChildUnderWay(
            [&](const std::function<void()>& underWay) {
                platform::EndCleanlyOnStopRequests();
                for (;;) { // until the signal comes
                    CopyFileContent(destination, source);
                    underWay(); // one more copy done
                }
            },
            signal);
        ASSERT_TRUE(ended);
        ASSERT_TRUE(ended->exited) << ended->signal;
        EXPECT_EQ(ended->status, 128 + test::SignalNumber(signal));
        EXPECT_EQ(ListNames(tree.Root()), "dst src");
        const std::string now = ReadFile(destination);
        EXPECT_TRUE(now == "old" || now == content) << now.size();
    }
}

// What a copy's temporary file is like at its last step, just before it
// replaces the destination: written whole, named in the destination's
// folder, and still locked by its writer. `atLastStep` runs then, in a
// child process, with the folder and the temporary file's name; the child
// ends with the copy's failure number (0 when it took place).
std::optional<test::ChildEnd> CopyReachingItsLastStep(
    const std::string& folder,
    const std::function<void(const platform::FolderHandle&, const std::string&)>& atLastStep) {
    return test::RunInChild([&] {
        const NamedFile to(folder + "dst"), from(folder + "src");
        const test::CopyMomentHook hook(platform::CopyMoment::Named, [&] {
            for (const platform::ListedEntry& entry : platform::ListFolder(to.folder).entries) {
                if (platform::IsTemporaryName(entry.name))
                    atLastStep(to.folder, entry.name);
            }
        });
        const CopyOutcome outcome = CopyFileContent(to.Ref(), from.Ref(), ReplacedFiles::Delete);
        test::EndThisProcess(static_cast<int>(outcome.failure));
    });
}

// While its writer lives, the temporary file is locked, unnamed as it was
// made: a walk meeting it leaves it be.
TEST(StoppedCopies, ATemporaryFileIsLockedUntilItsCopyEnds) {
    TempTree tree;
    tree.Write("src", "new");
    tree.Write("dst", "old");
    MIRVEX_SKIP_WITHOUT(ChildProcesses);
    const auto ended = CopyReachingItsLastStep(
        tree.Root(), [](const platform::FolderHandle& folder, const std::string& name) {
            const bool inUse =
                platform::ClearStaleTemporary(folder, name) == platform::TemporaryFileState::InUse;
            test::EndThisProcess(inUse ? 100 : 101);
        });
    ASSERT_TRUE(ended);
    ASSERT_TRUE(ended->exited) << ended->signal;
    EXPECT_EQ(ended->status, 100); // found, and found in use
}

// A termination signal at the very last step, once the temporary file has
// its name: the signal's handler knows that name and removes the file.
TEST(StoppedCopies, ATerminationSignalRemovesTheNamedTemporaryFile) {
    TempTree tree;
    tree.Write("src", "new");
    tree.Write("dst", "old");
    MIRVEX_SKIP_WITHOUT(ChildProcesses);
    const auto ended =
        CopyReachingItsLastStep(tree.Root(), [](const platform::FolderHandle&, const std::string&) {
            platform::EndCleanlyOnStopRequests();
            test::RaiseSignal(test::Signal::Terminate);
        });
    ASSERT_TRUE(ended);
    ASSERT_TRUE(ended->exited) << ended->signal;
    EXPECT_EQ(ended->status, 128 + test::SignalNumber(test::Signal::Terminate));
    EXPECT_EQ(ListNames(tree.Root()), "dst src");
    EXPECT_EQ(ReadFile(tree.Path("dst")), "old");
}

} // namespace
} // namespace mirvex
