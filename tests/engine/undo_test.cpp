// Undoing the last run: every change a real run made is reversed, newest
// first, from the run's journal; whatever changed since is left alone and
// said so.

#include "path_parts.h"
#include "private_user_folders.h"
#include "run_command.h"
#include "temp_tree.h"
#include "test_host.h"
#include "tmpfs_mount.h"
#include "undo_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirvex {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::ReadFile;
using test::TempTree;
using test::TestHost;

void SetDate(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds = 0) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void Overwrite(const std::string& path, const std::string& content) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fputs(content.c_str(), out);
    std::fclose(out);
}

// Every file and folder below a folder: a file's content, mode and date to
// the nanosecond. (A folder's own date changes with every name added or
// taken away, by a run and by its undo alike.)
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        entries[path.substr(root.size())] =
            entry.is_directory() ? std::string("<folder>")
                                 : ReadFile(path) + " @" + std::to_string(test::LastWriteNs(path)) +
                                       " mode " + std::to_string(test::PermissionBits(path));
    }
    return entries;
}

std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    std::string real = resolved != nullptr ? resolved : "";
    std::free(resolved);
    return real + (path.back() == '/' ? "/" : "");
}

const std::string kStart = "开始撤销上次同步......\n";
const std::string kEnd = "撤销上次同步结束！\n";
const std::string kNothing = kStart + "没有可以撤销的同步。\n" + kEnd;
const std::string kRunLineStart = "撤销这次同步，它开始于：";

class Undo : public ::testing::Test {
protected:
    Undo() : root(RealPath(tree.Root())) {
        tree.MakeFolder("A");
        tree.MakeFolder("B");
        a = root + "A/";
        b = root + "B/";
        host.regional = test::PlainDateSettings();
    }

    // A folder run from A to B (and back, when two-way), by date, the newer
    // file winning.
    void Run(bool twoWay = false) {
        TestHost run;
        run.path1 = a;
        run.path2 = b;
        run.twoWay = twoWay;
        run.comparisonMethod = ComparisonMethod::ByDate;
        run.keepReplacedFiles = keepReplaced;
        RunCommand(run);
        ASSERT_EQ(run.copiesFailed + run.stepsFailed, 0) << run.log.text;
    }

    // The undo's log without its start line and the line that dates the
    // run, which are checked here.
    std::string UndoSteps() {
        host.log.text.clear();
        UndoLastRun(host);
        const std::string& text = host.log.text;
        if (text == kNothing)
            return "<nothing>";
        EXPECT_EQ(text.rfind(kStart + kRunLineStart, 0), 0u) << text;
        EXPECT_EQ(text.substr(text.size() - kEnd.size()), kEnd) << text;
        const std::size_t steps = text.find('\n', kStart.size()) + 1;
        return text.substr(steps, text.size() - steps - kEnd.size());
    }

    std::size_t TrashedFiles() const {
        const std::string files = user.Trash() + "/files";
        return Exists(files) ? static_cast<std::size_t>(std::distance(fs::directory_iterator(files),
                                                                      fs::directory_iterator()))
                             : 0;
    }

    test::PrivateUserFolders user;
    TempTree tree;
    const std::string root; // the tree's real path, as a run notes paths
    std::string a, b;
    bool keepReplaced = true;
    TestHost host;
};

TEST_F(Undo, AfterATwoWayRunEveryFileIsBackByteForByteAndDateForDate) {
    tree.Write("A/x", "side 1's x, newer", 1600000200, 7);
    tree.Write("B/x", "side 2's x", 1600000100, 8);
    tree.Write("A/y", "side 1's y", 1600000300, 9);
    tree.Write("B/y", "side 2's y, newer", 1600000400, 10);
    tree.Write("A/only", "only on side 1", 1600000500);
    tree.Write("A/sub/f", "in a sub-folder", 1600000600);
    tree.Write("B/bonly", "only on side 2", 1600000700);
    ::chmod((b + "x").c_str(), 0640);
    const auto before = Snapshot(root);
    Run(true);
    ASSERT_EQ(ReadFile(b + "x"), "side 1's x, newer");
    ASSERT_EQ(ReadFile(a + "y"), "side 2's y, newer");
    EXPECT_EQ(TrashedFiles(), 2u); // the two files replaced

    EXPECT_EQ(UndoSteps(), "已把同步新建的文件移到回收站：" + a + "bonly\n" +
                               "已恢复被替换的原文件：" + a + "y\n" + "已恢复被替换的原文件：" + b +
                               "x\n" + "已把同步新建的文件移到回收站：" + b + "sub/f\n" +
                               "已删除同步新建的文件夹：" + b + "sub\n" +
                               "已把同步新建的文件移到回收站：" + b + "only\n");
    EXPECT_EQ(Snapshot(root), before);
    EXPECT_EQ(host.stepsFailed, 0);
    EXPECT_TRUE(host.runEnabled);
    // What the run wrote is in the trash now: nothing is lost by an undo.
    EXPECT_EQ(TrashedFiles(), 5u);
}

TEST_F(Undo, TakesTheLatestRunNotYetUndone) {
    tree.Write("A/first", "1");
    Run();
    tree.Write("A/second", "2");
    Run();
    EXPECT_EQ(UndoSteps(), "已把同步新建的文件移到回收站：" + b + "second\n");
    EXPECT_TRUE(Exists(b + "first"));
    EXPECT_EQ(UndoSteps(), "已把同步新建的文件移到回收站：" + b + "first\n");
    EXPECT_EQ(UndoSteps(), "<nothing>");
    EXPECT_EQ(host.stepsFailed, 0);
}

TEST_F(Undo, NamesAreShownAsTheLogShowsEveryName) {
    tree.Write("A/two\nlines\xff", "x");
    Run();
    EXPECT_EQ(UndoSteps(), "已把同步新建的文件移到回收站：" + b + "two\\x0Alines\\xFF\n");
    EXPECT_FALSE(Exists(b + "two\nlines\xff"));
}

TEST_F(Undo, ARunThatChangedNothingLeavesNothingToUndo) {
    tree.Write("A/same", "1", 1600000000);
    tree.Write("B/same", "1", 1600000000);
    Run(true);
    EXPECT_EQ(UndoSteps(), "<nothing>");
}

TEST_F(Undo, AFileReplacedWithoutKeepingIsNotRestored) {
    tree.Write("A/x", "new", 1600000200);
    tree.Write("B/x", "old", 1600000100);
    keepReplaced = false;
    Run();
    EXPECT_EQ(TrashedFiles(), 0u);
    EXPECT_EQ(UndoSteps(), "同步时原文件已直接删除，无法恢复：" + b + "x\n");
    EXPECT_EQ(ReadFile(b + "x"), "new");
    EXPECT_EQ(host.stepsFailed, 0);
}

// One change made by a run from A to B, one thing done to it since; the undo
// leaves it as it now stands and says why.
struct LeftAloneCase {
    const char* name;
    std::function<std::string(const TempTree&)> before; // gives the path changed, below B/
    std::function<void(const std::string& path, const std::string& trash)> since;
    const char* line; // the step's line, before the path
    std::function<bool(const std::string& path)> stands;
};

void PrintTo(const LeftAloneCase& row, std::ostream* out) {
    *out << row.name;
}

class LeftAlone : public Undo, public ::testing::WithParamInterface<LeftAloneCase> {};

TEST_P(LeftAlone, WhatChangedSinceTheRunStaysAsItIs) {
    const LeftAloneCase& c = GetParam();
    const std::string path = b + c.before(tree);
    Run();
    c.since(path, RealPath(user.Trash()) + "/files/");
    EXPECT_EQ(UndoSteps(), c.line + path + "\n");
    EXPECT_TRUE(c.stands(path));
    EXPECT_EQ(host.stepsFailed, 0);
    // Dealt with: the run counts as undone.
    EXPECT_EQ(UndoSteps(), "<nothing>");
}

std::string Replaced(const TempTree& t) {
    t.Write("A/x", "new", 1600000200);
    t.Write("B/x", "old", 1600000100);
    return "x";
}

std::string Created(const TempTree& t) {
    t.Write("A/f", "new", 1600000000);
    return "f";
}

std::string CreatedFolder(const TempTree& t) {
    t.MakeFolder("A/d");
    return "d";
}

std::string CreatedBelowAFolder(const TempTree& t) {
    t.Write("A/sub/f", "new", 1600000000);
    t.MakeFolder("B/sub");
    return "sub/f";
}

auto Holds(std::string content) {
    return [content](const std::string& path) { return ReadFile(path) == content; };
}

bool IsGone(const std::string& path) {
    return !Exists(path);
}

std::string CaseName(const ::testing::TestParamInfo<LeftAloneCase>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeftAlone,
    ::testing::Values(
        LeftAloneCase{"ReplacedFileEditedSince", Replaced,
                      [](const std::string& p, const std::string&) { Overwrite(p, "edited"); },
                      "同步后又有改动，保持不变：", Holds("edited")},
        LeftAloneCase{"ReplacedFileRedatedSince", Replaced,
                      [](const std::string& p, const std::string&) { SetDate(p, 1600000201); },
                      "同步后又有改动，保持不变：", Holds("new")},
        LeftAloneCase{
            "OldFileTakenOutOfTheTrash", Replaced,
            [](const std::string&, const std::string& trash) { ::unlink((trash + "x").c_str()); },
            "回收站里已没有原文件，保持不变：", Holds("new")},
        LeftAloneCase{"CreatedFileEditedSince", Created,
                      [](const std::string& p, const std::string&) { Overwrite(p, "mine"); },
                      "同步后又有改动，保持不变：", Holds("mine")},
        LeftAloneCase{"CreatedFileReplacedByAFolder", Created,
                      [](const std::string& p, const std::string&) {
                          ::unlink(p.c_str());
                          ::mkdir(p.c_str(), 0755);
                      },
                      "同步后又有改动，保持不变：",
                      [](const std::string& p) { return fs::is_directory(p); }},
        LeftAloneCase{"CreatedFolderNoLongerEmpty", CreatedFolder,
                      [](const std::string& p, const std::string&) { Overwrite(p + "/u", "u"); },
                      "文件夹里已有其他内容，保持不变：",
                      [](const std::string& p) { return Exists(p + "/u"); }},
        LeftAloneCase{"CreatedFolderReplacedByAFile", CreatedFolder,
                      [](const std::string& p, const std::string&) {
                          ::rmdir(p.c_str());
                          Overwrite(p, "file");
                      },
                      "同步后又有改动，保持不变：", Holds("file")},
        LeftAloneCase{"CreatedFolderGone", CreatedFolder,
                      [](const std::string& p, const std::string&) { ::rmdir(p.c_str()); },
                      "同步后已不在原处，保持不变：", IsGone},
        // A folder on the way swapped for a link: nothing is done through it.
        LeftAloneCase{"FolderOnTheWayNowALink", CreatedBelowAFolder,
                      [](const std::string& p, const std::string&) {
                          const std::string sub = FolderPart(p);
                          const std::string named = sub.substr(0, sub.size() - 1);
                          ::rename(named.c_str(), (named + "-moved").c_str());
                          ::symlink((named + "-moved").c_str(), named.c_str());
                      },
                      "同步后已不在原处，保持不变：", Holds("new")}),
    CaseName);

// A run killed at any point, here after a few entries of its second pass,
// is undone as far as it got.
TEST_F(Undo, ARunKilledMidwayIsUndoneUpToItsLastChange) {
    tree.Write("A/x", "newer", 1600000200);
    tree.Write("B/x", "older", 1600000100);
    tree.Write("A/only", "1", 1600000000);
    tree.Write("A/sub/f", "2", 1600000000);
    tree.Write("B/y", "newer", 1600000400);
    tree.Write("A/y", "older", 1600000300);
    tree.Write("B/z", "3", 1600000000);
    const auto before = Snapshot(root);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        TestHost run;
        run.path1 = a;
        run.path2 = b;
        run.comparisonMethod = ComparisonMethod::ByDate;
        run.onYield = [](TestHost&, int yield) {
            if (yield == 12)
                ::raise(SIGKILL); // no clean end of any kind
        };
        RunCommand(run);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_NE(Snapshot(root), before);
    ASSERT_FALSE(Exists(a + "z")); // the run did not get that far

    UndoSteps();
    EXPECT_EQ(host.stepsFailed, 0) << host.log.text;
    EXPECT_EQ(Snapshot(root), before);
}

TEST_F(Undo, ARunStillGoingIsNotUndone) {
    tree.Write("A/1", "1");
    tree.Write("A/2", "2");
    std::string undoText;
    TestHost run;
    run.path1 = a;
    run.path2 = b;
    run.twoWay = false;
    run.onYield = [&](TestHost&, int) {
        if (Exists(b + "1") && undoText.empty()) {
            TestHost other;
            UndoLastRun(other);
            undoText = other.log.text;
            EXPECT_EQ(other.stepsFailed, 1);
        }
    };
    RunCommand(run);
    EXPECT_EQ(undoText, kStart + "上次同步还在进行或正在被撤销，现在不能撤销。\n" + kEnd);
    EXPECT_EQ(ReadFile(b + "1"), "1");
}

TEST_F(Undo, StopEndsItAndTheNextUndoGoesOnFromThere) {
    for (const char* name : {"1", "2", "3"})
        tree.Write(std::string("A/") + name, name);
    Run();
    host.onYield = [](TestHost& h, int) { h.stopRequested = true; };
    EXPECT_EQ(UndoSteps(),
              "已把同步新建的文件移到回收站：" + b + "3\n撤销已停止；再次撤销时从停下处继续。\n");
    EXPECT_TRUE(Exists(b + "2"));
    host.onYield = nullptr;
    EXPECT_EQ(UndoSteps(), "已把同步新建的文件移到回收站：" + b +
                               "2\n已把同步新建的文件移到回收站：" + b + "1\n");
    EXPECT_EQ(host.stepsFailed, 0);
}

TEST_F(Undo, AStepThatFailsCountsAndIsTriedAgainByTheNextUndo) {
    test::TmpfsMount mount(tree.MakeFolder("B"));
    if (!mount.Mounted())
        GTEST_SKIP() << mount.WhyNot();
    tree.Write("A/f", "new");
    Run();
    // No trash can be made on that file system now.
    const std::string blocker = b + ".Trash-" + std::to_string(::geteuid());
    Overwrite(blocker, "");
    const std::string steps = UndoSteps();
    EXPECT_EQ(steps.rfind("撤销失败！无法把文件移到回收站：" + b + "f（", 0), 0u) << steps;
    EXPECT_EQ(host.stepsFailed, 1);
    EXPECT_EQ(ReadFile(b + "f"), "new");

    ::unlink(blocker.c_str());
    EXPECT_EQ(UndoSteps(), "已把同步新建的文件移到回收站：" + b + "f\n");
    EXPECT_FALSE(Exists(b + "f"));
    EXPECT_EQ(ReadFile(blocker + "/files/f"), "new");
}

} // namespace
} // namespace mirvex
