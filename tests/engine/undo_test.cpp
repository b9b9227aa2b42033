// Undoing the last run: every change reversed, newest first, from the run's
// journal; whatever changed since is left alone and said so.

#include "file_system.h"
#include "held_folder.h"
#include "path_parts.h"
#include "private_user_folders.h"
#include "run_journal.h"
#include "temp_tree.h"
#include "test_host.h"
#include "tmpfs_mount.h"
#include "trash.h"
#include "undo_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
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

journal::WrittenFile WrittenOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot measure " + path);
    return {static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
}

void SetDate(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds = 0) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Changes made as a run makes them: the new content is finished in a file
// beside the destination and renamed over it, the old file kept in the
// trash (or not); each change is noted in the run's journal once made.
class RunLike {
public:
    explicit RunLike(std::int64_t start = 1700000000) : journal_(log_, start) {}

    void Replace(const std::string& path, const std::string& content, std::int64_t date,
                 bool keep = true) {
        const std::string folderPath = FolderPart(path), name = NamePart(path);
        const std::string temporary = "." + name + ".new";
        Write(folderPath + temporary, content, date);
        const platform::FolderHandle folder = platform::OpenNamedFolder(folderPath);
        std::string keptAt;
        if (keep) {
            const auto outcome = platform::ReplaceKeepingOld(folder, temporary, name, path);
            if (!outcome.Replaced())
                throw std::runtime_error("not replaced: " + outcome.detail);
            keptAt = outcome.keptAt;
        } else if (::rename((folderPath + temporary).c_str(), path.c_str()) != 0) {
            throw std::runtime_error("not replaced");
        }
        journal_.NoteReplacedFile(path, keptAt, WrittenOf(path));
    }

    void Create(const std::string& path, const std::string& content, std::int64_t date) {
        Write(path, content, date);
        journal_.NoteCreatedFile(path, WrittenOf(path));
    }

    void CreateFolder(const std::string& path) {
        if (::mkdir(path.c_str(), 0755) != 0)
            throw std::runtime_error("cannot create " + path);
        journal_.NoteCreatedFolder(path);
    }

private:
    static void Write(const std::string& path, const std::string& content, std::int64_t date) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr)
            throw std::runtime_error("cannot write " + path);
        std::fwrite(content.data(), 1, content.size(), out);
        std::fclose(out);
        SetDate(path, date, 250);
    }

    test::StringLog log_;
    RunJournal journal_;
};

// Every file and folder below a folder: a file's content and date to the
// nanosecond. (A folder's own date changes with every name added or taken
// away, by a run and by its undo alike.)
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        entries[path.substr(root.size())] =
            entry.is_directory() ? std::string("<folder>")
                                 : ReadFile(path) + " @" + std::to_string(test::LastWriteNs(path));
    }
    return entries;
}

std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    std::string real = resolved != nullptr ? resolved : "";
    std::free(resolved);
    return real + (path.back() == '/' ? "/" : "");
}

constexpr char kStart[] = "开始撤销上次同步......\n";
constexpr char kEnd[] = "撤销上次同步结束！\n";
// The run's start, 1700000000, in the test host's date settings and UTC.
constexpr char kRunLine[] = "撤销这次同步，它开始于：2023-11-14 22:13:20\n";

class Undo : public ::testing::Test {
protected:
    Undo() : root(RealPath(tree.Root())) { host.regional = test::PlainDateSettings(); }

    std::string UndoText() {
        host.log.text.clear();
        UndoLastRun(host);
        return host.log.text;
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
    test::TestHost host;
};

TEST_F(Undo, AfterATwoWayRunEveryFileIsBackByteForByteAndDateForDate) {
    const std::string a = root + "A/", b = root + "B/";
    tree.Write("A/x", "side 1's x, newer", 1600000200, 7);
    tree.Write("B/x", "side 2's x", 1600000100, 8);
    tree.Write("A/y", "side 1's y", 1600000300, 9);
    tree.Write("B/y", "side 2's y, newer", 1600000400, 10);
    tree.Write("A/only", "only on side 1", 1600000500);
    tree.Write("A/sub/f", "in a sub-folder", 1600000600);
    tree.Write("B/bonly", "only on side 2", 1600000700);
    ::chmod((b + "x").c_str(), 0640);
    const auto before = Snapshot(root);
    {
        RunLike run;
        run.Replace(b + "x", "side 1's x, newer", 1600000200);
        run.Create(b + "only", "only on side 1", 1600000500);
        run.CreateFolder(b + "sub");
        run.Create(b + "sub/f", "in a sub-folder", 1600000600);
        run.Replace(a + "y", "side 2's y, newer", 1600000400);
        run.Create(a + "bonly", "only on side 2", 1600000700);
    }
    ASSERT_NE(Snapshot(root), before);
    EXPECT_EQ(TrashedFiles(), 2u); // the two files replaced

    EXPECT_EQ(UndoText(), std::string(kStart) + kRunLine + "已把同步新建的文件移到回收站：" + a +
                              "bonly\n" + "已恢复被替换的原文件：" + a + "y\n" +
                              "已把同步新建的文件移到回收站：" + b + "sub/f\n" +
                              "已删除同步新建的文件夹：" + b + "sub\n" +
                              "已把同步新建的文件移到回收站：" + b + "only\n" +
                              "已恢复被替换的原文件：" + b + "x\n" + kEnd);
    EXPECT_EQ(Snapshot(root), before);
    EXPECT_EQ(test::PermissionBits(b + "x"), 0640u);
    EXPECT_EQ(host.stepsFailed, 0);
    // What the run wrote is in the trash now: nothing is lost by an undo.
    EXPECT_EQ(TrashedFiles(), 5u);
    EXPECT_TRUE(host.runEnabled);
}

TEST_F(Undo, TakesTheLatestRunNotYetUndone) {
    { RunLike(1700000000).Create(root + "first", "1", 1); }
    { RunLike(1700000000).Create(root + "second", "2", 2); }
    EXPECT_EQ(UndoText(), std::string(kStart) + kRunLine + "已把同步新建的文件移到回收站：" + root +
                              "second\n" + kEnd);
    EXPECT_TRUE(Exists(root + "first"));
    EXPECT_EQ(UndoText(), std::string(kStart) + kRunLine + "已把同步新建的文件移到回收站：" + root +
                              "first\n" + kEnd);
    EXPECT_EQ(UndoText(), std::string(kStart) + "没有可以撤销的同步。\n" + kEnd);
    EXPECT_EQ(host.stepsFailed, 0);
}

// One change made by a run, one thing done to it since; the undo leaves it
// as it now stands and says why.
struct LeftAloneCase {
    const char* name;
    std::function<std::string(RunLike&, const std::string& root)> run; // gives the path noted
    std::function<void(const std::string& path, const std::string& keptAt)> since;
    const char* line; // the step's line, before the path
    std::function<bool(const std::string& path)> stands;
};

void PrintTo(const LeftAloneCase& row, std::ostream* out) {
    *out << row.name;
}

class LeftAlone : public Undo, public ::testing::WithParamInterface<LeftAloneCase> {};

std::string TrashedPathOf(const test::PrivateUserFolders& user, const std::string& name) {
    return RealPath(user.Trash()) + "/files/" + name;
}

TEST_P(LeftAlone, WhatChangedSinceTheRunStaysAsItIs) {
    const LeftAloneCase& c = GetParam();
    std::string path;
    {
        RunLike run;
        path = c.run(run, root);
    }
    c.since(path, TrashedPathOf(user, NamePart(path)));
    EXPECT_EQ(UndoText(), std::string(kStart) + kRunLine + c.line + path + "\n" + kEnd);
    EXPECT_TRUE(c.stands(path));
    EXPECT_EQ(host.stepsFailed, 0);
    // Dealt with: the run counts as undone.
    EXPECT_EQ(UndoText(), std::string(kStart) + "没有可以撤销的同步。\n" + kEnd);
}

auto Replaced(bool keep = true) {
    return [keep](RunLike& run, const std::string& root) {
        std::FILE* old = std::fopen((root + "x").c_str(), "wb");
        std::fputs("old", old);
        std::fclose(old);
        run.Replace(root + "x", "new", 1600000000, keep);
        return root + "x";
    };
}

auto Created() {
    return [](RunLike& run, const std::string& root) {
        run.Create(root + "f", "new", 1600000000);
        return root + "f";
    };
}

auto CreatedFolder() {
    return [](RunLike& run, const std::string& root) {
        run.CreateFolder(root + "d");
        return root + "d";
    };
}

auto Holds(std::string content) {
    return [content](const std::string& path) { return ReadFile(path) == content; };
}

void Overwrite(const std::string& path, const std::string& content) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fputs(content.c_str(), out);
    std::fclose(out);
}

std::string CaseName(const ::testing::TestParamInfo<LeftAloneCase>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeftAlone,
    ::testing::Values(
        LeftAloneCase{"ReplacedFileEditedSince", Replaced(),
                      [](const std::string& p, const std::string&) { Overwrite(p, "edited"); },
                      "同步后又有改动，保持不变：", Holds("edited")},
        LeftAloneCase{"ReplacedFileRedatedSince", Replaced(),
                      [](const std::string& p, const std::string&) { SetDate(p, 1600000000); },
                      "同步后又有改动，保持不变：", Holds("new")},
        LeftAloneCase{"ReplacedFileGone", Replaced(),
                      [](const std::string& p, const std::string&) { ::unlink(p.c_str()); },
                      "同步后已不在原处，保持不变：",
                      [](const std::string& p) { return !Exists(p); }},
        LeftAloneCase{"OldFileTakenOutOfTheTrash", Replaced(),
                      [](const std::string&, const std::string& kept) { ::unlink(kept.c_str()); },
                      "回收站里已没有原文件，保持不变：", Holds("new")},
        LeftAloneCase{"ReplacedWithoutKeeping", Replaced(false),
                      [](const std::string&, const std::string&) {},
                      "同步时原文件已直接删除，无法恢复：", Holds("new")},
        LeftAloneCase{"CreatedFileEditedSince", Created(),
                      [](const std::string& p, const std::string&) { Overwrite(p, "mine"); },
                      "同步后又有改动，保持不变：", Holds("mine")},
        LeftAloneCase{"CreatedFileReplacedByAFolder", Created(),
                      [](const std::string& p, const std::string&) {
                          ::unlink(p.c_str());
                          ::mkdir(p.c_str(), 0755);
                      },
                      "同步后又有改动，保持不变：",
                      [](const std::string& p) { return fs::is_directory(p); }},
        LeftAloneCase{"CreatedFolderNoLongerEmpty", CreatedFolder(),
                      [](const std::string& p, const std::string&) { Overwrite(p + "/u", "u"); },
                      "文件夹里已有其他内容，保持不变：",
                      [](const std::string& p) { return Exists(p + "/u"); }},
        LeftAloneCase{"CreatedFolderReplacedByAFile", CreatedFolder(),
                      [](const std::string& p, const std::string&) {
                          ::rmdir(p.c_str());
                          Overwrite(p, "file");
                      },
                      "同步后又有改动，保持不变：", Holds("file")},
        LeftAloneCase{"CreatedFolderGone", CreatedFolder(),
                      [](const std::string& p, const std::string&) { ::rmdir(p.c_str()); },
                      "同步后已不在原处，保持不变：",
                      [](const std::string& p) { return !Exists(p); }},
        // A folder on the way swapped for a link: nothing is done through it.
        LeftAloneCase{"FolderOnTheWayNowALink",
                      [](RunLike& run, const std::string& root) {
                          ::mkdir((root + "sub").c_str(), 0755);
                          run.Create(root + "sub/f", "new", 1600000000);
                          return root + "sub/f";
                      },
                      [](const std::string& p, const std::string&) {
                          const std::string sub = FolderPart(p);
                          const std::string moved = sub.substr(0, sub.size() - 1) + "-moved";
                          ::rename(sub.c_str(), moved.c_str());
                          ::symlink(moved.c_str(), sub.substr(0, sub.size() - 1).c_str());
                      },
                      "同步后已不在原处，保持不变：", Holds("new")}),
    CaseName);

TEST_F(Undo, ARunKilledMidwayIsUndoneUpToItsLastChange) {
    tree.Write("x", "old", 1500000000);
    const auto before = Snapshot(root);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        RunLike run;
        run.Create(root + "a", "a", 1600000000);
        run.Replace(root + "x", "new", 1600000000);
        run.CreateFolder(root + "d");
        ::raise(SIGKILL); // in the middle of the run: no clean end of any kind
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(ReadFile(root + "x"), "new");
    EXPECT_EQ(UndoText(), std::string(kStart) + kRunLine + "已删除同步新建的文件夹：" + root +
                              "d\n已恢复被替换的原文件：" + root +
                              "x\n已把同步新建的文件移到回收站：" + root + "a\n" + kEnd);
    EXPECT_EQ(Snapshot(root), before);
}

TEST_F(Undo, ARunStillGoingIsNotUndone) {
    test::StringLog runLog;
    RunJournal going(runLog, 1700000000);
    tree.Write("f", "new");
    going.NoteCreatedFile(root + "f", WrittenOf(root + "f"));
    EXPECT_EQ(UndoText(),
              std::string(kStart) + "上次同步还在进行或正在被撤销，现在不能撤销。\n" + kEnd);
    EXPECT_EQ(host.stepsFailed, 1);
    EXPECT_EQ(ReadFile(root + "f"), "new");
}

TEST_F(Undo, StopEndsItAndTheNextUndoGoesOnFromThere) {
    {
        RunLike run;
        for (const char* name : {"1", "2", "3"})
            run.Create(root + name, name, 1600000000);
    }
    host.onYield = [](test::TestHost& h, int) { h.stopRequested = true; };
    EXPECT_EQ(UndoText(), std::string(kStart) + kRunLine + "已把同步新建的文件移到回收站：" + root +
                              "3\n撤销已停止；再次撤销时从停下处继续。\n" + kEnd);
    EXPECT_TRUE(Exists(root + "2"));
    host.onYield = nullptr;
    EXPECT_EQ(UndoText(), std::string(kStart) + kRunLine + "已把同步新建的文件移到回收站：" + root +
                              "2\n已把同步新建的文件移到回收站：" + root + "1\n" + kEnd);
    EXPECT_EQ(host.stepsFailed, 0);
}

TEST_F(Undo, AStepThatFailsCountsAndIsTriedAgainByTheNextUndo) {
    test::TmpfsMount mount(tree.MakeFolder("mnt"));
    if (!mount.Mounted())
        GTEST_SKIP() << mount.WhyNot();
    const std::string f = root + "mnt/f";
    { RunLike().Create(f, "new", 1600000000); }
    // No trash can be made on that file system now.
    const std::string blocker = root + "mnt/.Trash-" + std::to_string(::geteuid());
    Overwrite(blocker, "");
    const std::string text = UndoText();
    EXPECT_EQ(
        text.rfind(std::string(kStart) + kRunLine + "撤销失败！无法把文件移到回收站：" + f + "（",
                   0),
        0u)
        << text;
    EXPECT_EQ(host.stepsFailed, 1);
    EXPECT_EQ(ReadFile(f), "new");

    ::unlink(blocker.c_str());
    EXPECT_EQ(UndoText(),
              std::string(kStart) + kRunLine + "已把同步新建的文件移到回收站：" + f + "\n" + kEnd);
    EXPECT_FALSE(Exists(f));
    EXPECT_EQ(ReadFile(blocker + "/files/f"), "new");
}

} // namespace
} // namespace mirvex
