// Copies that wait for one another to share a flush (copy_batch.h): a run
// whose copies wait tells the same log, in the same order, with the same
// counts in between, and leaves the same files as one that makes each copy
// at once; Stop, a copy that fails as its batch commits, and a kill while
// copies wait change nothing of that.

#include "copy_moment_hook.h"
#include "file_system.h"
#include "private_user_folders.h"
#include "run_command.h"
#include "temp_tree.h"
#include "test_host.h"
#include "test_system.h"
#include "undo_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvex {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempTree;
using test::TestHost;

constexpr std::int64_t kOld = 1500000000;
constexpr std::int64_t kNew = 1600000000;

// A host that notes, at each count it is told, how long the log was then:
// the window shows its progress from these.
class TracingHost : public TestHost {
public:
    std::vector<std::string> trace;
    // The automatic-sync reading (one a pair, after the walk's first) at
    // which an error is thrown; 0 for none.
    int failAtAutoSyncRead = 0;

    bool AutoSync() override {
        if (++autoSyncReads == failAtAutoSyncRead)
            throw std::runtime_error("the host failed");
        return TestHost::AutoSync();
    }

    void PairCompared() override {
        Note("pair");
        TestHost::PairCompared();
    }
    void CopyFinished(bool tookPlace) override {
        Note(tookPlace ? "copied" : "not copied");
        TestHost::CopyFinished(tookPlace);
    }
    void StepFailed() override {
        Note("step failed");
        TestHost::StepFailed();
    }

private:
    int autoSyncReads = 0;
    void Note(const char* what) {
        trace.push_back(std::string(what) + " @" + std::to_string(log.text.size()));
    }
};

// Every file below a folder, with its content and date (a folder's own
// date changes with every name added, so only its name counts).
std::map<std::string, std::string> Files(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        files[path.substr(root.size())] =
            entry.is_directory() ? "<folder>"
                                 : ReadFile(path) + " @" + std::to_string(test::LastWriteNs(path));
    }
    return files;
}

// Sides 1 and 2 of a two-way run by date: files replaced both ways, new
// files, a sub-folder made on side 2, pairs that stay as they are, and a
// read-only file that is not replaced, among them.
void Mixed(TempTree& tree) {
    for (const char* name : {"a", "c", "e", "g", "i", "k"}) {
        tree.Write(std::string("A/") + name, std::string("new ") + name, kNew);
        tree.Write(std::string("B/") + name, std::string("old ") + name, kOld);
    }
    tree.Write("A/b", "same", kOld);
    tree.Write("B/b", "same", kOld);
    tree.Write("A/d", "only on side 1", kNew);
    tree.Write("A/f", "new f", kNew);
    tree.Write("B/f", "read-only f", kOld);
    test::SetPermissionBits(tree.Path("B/f"), 0444);
    tree.Write("B/h", "newer on side 2", kNew);
    tree.Write("A/h", "older on side 1", kOld);
    tree.Write("B/j", "only on side 2", kNew);
    for (const char* name : {"x", "y", "z"})
        tree.Write(std::string("A/sub/") + name, std::string("sub ") + name, kNew);
    tree.Write("A/sub/deeper/w", "deeper w", kNew);
}

// Like Mixed, but every copy replaces a file, in one folder.
void AllReplaced(TempTree& tree) {
    for (const char* name : {"1", "2", "3", "4", "5"}) {
        tree.Write(std::string("A/") + name, std::string("new ") + name, kNew);
        tree.Write(std::string("B/") + name, std::string("old ") + name, kOld);
    }
}

struct BatchCase {
    const char* name;
    void (*make)(TempTree& tree);
    int stopAtYield; // 0: runs to its end
    // Which rename (counting the copies that replace a file) finds a folder
    // put under its name just before: that copy alone fails. 0: none.
    int renameBlocked;
    // The host's reading of automatic sync that throws, ending the run in
    // an error; 0: none.
    int failAtAutoSyncRead = 0;
};

void PrintTo(const BatchCase& row, std::ostream* out) {
    *out << row.name;
}

class CopiesThatWait : public ::testing::TestWithParam<BatchCase> {
protected:
    struct Seen {
        std::string log;
        std::vector<std::string> trace;
        std::map<std::string, std::string> side1, side2;
        int copied = 0, notCopied = 0, stepsFailed = 0, pairs = 0;
        RunEnd end = RunEnd::Finished;
        bool failed = false; // ended in an error
    };

    // The run on a fresh tree, with `perFlush` copies sharing a flush.
    Seen RunWith(std::size_t perFlush) {
        const BatchCase& row = GetParam();
        if (fs::exists(tree.Path("B/f")) && !fs::is_directory(tree.Path("B/f")))
            test::SetPermissionBits(tree.Path("B/f"), 0644); // to be removed on any system
        fs::remove_all(tree.Path("A"));
        fs::remove_all(tree.Path("B"));
        tree.MakeFolder("A");
        tree.MakeFolder("B");
        row.make(tree);
        TracingHost host;
        host.path1 = tree.Path("A/");
        host.path2 = tree.Path("B/");
        host.comparisonMethod = ComparisonMethod::ByDate;
        host.regional = test::PlainDateSettings();
        host.copiesPerFlush = perFlush;
        host.failAtAutoSyncRead = row.failAtAutoSyncRead;
        if (row.stopAtYield > 0) {
            host.onYield = [&](TestHost& h, int yield) {
                if (yield == row.stopAtYield)
                    h.stopRequested = true;
            };
        }
        int renames = 0;
        const test::CopyMomentHook blocker(platform::CopyMoment::Named, [&] {
            if (++renames != row.renameBlocked)
                return;
            // Whatever copy is renamed now finds a folder under its name.
            for (const auto& entry : fs::directory_iterator(tree.Path("B"))) {
                const std::string name = entry.path().filename().string();
                if (!platform::IsTemporaryName(name) &&
                    ReadFile(entry.path().string()) == "old " + name) {
                    fs::remove(entry.path());
                    fs::create_directory(entry.path());
                    blocked = name;
                    return;
                }
            }
        });
        Seen seen;
        try {
            seen.end = RunCommand(host).end;
        } catch (const std::runtime_error&) {
            seen.failed = true;
        }
        seen.log = host.log.text;
        seen.trace = host.trace;
        seen.side1 = Files(tree.Path("A/"));
        seen.side2 = Files(tree.Path("B/"));
        seen.copied = host.copiesDone;
        seen.notCopied = host.copiesFailed;
        seen.stepsFailed = host.stepsFailed;
        seen.pairs = host.pairsCompared;
        return seen;
    }

    test::PrivateUserFolders user;
    TempTree tree;
    std::string blocked; // the file whose rename found a folder
};

TEST_P(CopiesThatWait, TellTheSameLogInTheSameOrderAndLeaveTheSameFiles) {
    const BatchCase& row = GetParam();
    const Seen atOnce = RunWith(1);
    ASSERT_GT(atOnce.copied, 0) << atOnce.log;
    const std::string blockedAtOnce = blocked;
    for (const std::size_t perFlush : {std::size_t{2}, std::size_t{64}}) {
        SCOPED_TRACE("copies per flush: " + std::to_string(perFlush));
        blocked.clear();
        const Seen waiting = RunWith(perFlush);
        EXPECT_EQ(waiting.log, atOnce.log);
        EXPECT_EQ(waiting.trace, atOnce.trace);
        EXPECT_EQ(waiting.side1, atOnce.side1);
        EXPECT_EQ(waiting.side2, atOnce.side2);
        EXPECT_EQ(waiting.copied, atOnce.copied);
        EXPECT_EQ(waiting.notCopied, atOnce.notCopied);
        EXPECT_EQ(waiting.stepsFailed, atOnce.stepsFailed);
        EXPECT_EQ(waiting.pairs, atOnce.pairs);
        EXPECT_EQ(waiting.end, atOnce.end);
        EXPECT_EQ(waiting.failed, atOnce.failed);
        EXPECT_EQ(blocked, blockedAtOnce);
    }
    // What each row is about did happen.
    if (row.stopAtYield > 0) {
        EXPECT_EQ(atOnce.end, RunEnd::Stopped);
        EXPECT_NE(atOnce.log.find("文件同步完成！"), std::string::npos) << atOnce.log;
    }
    if (row.failAtAutoSyncRead > 0) {
        EXPECT_TRUE(atOnce.failed);
        EXPECT_EQ(atOnce.copied, 2) << atOnce.log; // 1 and 2, made and told
        EXPECT_EQ(atOnce.side2.at("2"), "new 2 @" + std::to_string(kNew * 1000000000));
    }
    if (row.renameBlocked > 0) {
        ASSERT_FALSE(blockedAtOnce.empty());
        EXPECT_EQ(atOnce.notCopied, 1) << atOnce.log;
        EXPECT_EQ(atOnce.copied, 4) << atOnce.log;
        EXPECT_NE(atOnce.log.find("文件同步失败！"), std::string::npos) << atOnce.log;
        EXPECT_EQ(atOnce.side2.at(blockedAtOnce), "<folder>");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CopiesThatWait,
                         ::testing::Values(BatchCase{"TwoWayWithFoldersAndFailures", Mixed, 0, 0},
                                           // "." and "..", then a, b, c, d: stopped with
                                           // copies waiting
                                           BatchCase{"StoppedWhileCopiesWait", Mixed, 6, 0},
                                           BatchCase{"OneRenameFails", AllReplaced, 0, 3},
                                           // The walk's reading, then 1, 2 and 3's: an error
                                           // with 1 and 2 waiting
                                           BatchCase{"EndedByAnError", AllReplaced, 0, 0, 4}),
                         [](const ::testing::TestParamInfo<BatchCase>& row) {
                             return std::string(row.param.name);
                         });

// A run killed (as by `kill -9`) while copies wait leaves no file under a
// temporary name, every file of side 2 whole, and an undo that takes back
// whatever the run got to change.
TEST(CopiesThatWaitKilled, LeaveNoTemporaryNameAndAreUndone) {
    MIRVEX_SKIP_WITHOUT(ChildProcesses);
    test::PrivateUserFolders user;
    TempTree tree;
    tree.MakeFolder("A");
    tree.MakeFolder("B");
    AllReplaced(tree);
    const std::string b = tree.Path("B/");
    const auto before = Files(b);
    const auto ended = test::RunInChild([&] {
        TestHost host;
        host.path1 = tree.Path("A/");
        host.path2 = b;
        host.twoWay = false;
        host.comparisonMethod = ComparisonMethod::ByDate;
        // After ".", "..", 1, 2 and 3: three copies wait.
        host.onYield = [](TestHost&, int yield) {
            if (yield == 5)
                test::RaiseSignal(test::Signal::Kill);
        };
        RunCommand(host);
    });
    ASSERT_TRUE(ended);
    ASSERT_FALSE(ended->exited);
    for (const auto& [name, file] : Files(b)) {
        EXPECT_FALSE(platform::IsTemporaryName(name.substr(name.rfind('/') + 1))) << name;
        const std::string content = file.substr(0, file.find(" @"));
        EXPECT_TRUE(content == "old " + name || content == "new " + name) << name << ": " << file;
    }

    TestHost undo;
    UndoLastRun(undo);
    EXPECT_EQ(undo.stepsFailed, 0) << undo.log.text;
    EXPECT_EQ(Files(b), before) << undo.log.text;
}

} // namespace
} // namespace mirvex
