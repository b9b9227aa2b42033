#include "expected_log.h"
#include "folder_walk.h"
#include "run_command.h"
#include "temp_tree.h"
#include "test_host.h"
#include "tmpfs_mount.h"
#include "working_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvex {
namespace {

using test::Exists;
using test::ListNames;
using test::ReadFile;
using test::TempTree;
using test::TestHost;

const std::string kStart = test::StartLine();
const std::string kEnd = test::ClosingLine();

std::string Header(const std::string& folder1, const std::string& folder2) {
    return test::HeaderBlock(folder1, folder2);
}

std::string Entry(const std::string& name) {
    return test::EntryLine(name);
}

std::string Sizes(const std::string& p1, const std::string& p2, int s1, int s2) {
    return test::NameAndSizeLines(p1, p2, s1, s2);
}

// A by-size pair report, with the copy's line when one is made.
std::string Pair(const std::string& p1, const std::string& p2, int s1, int s2) {
    return test::SizeReport(p1, p2, s1, s2, s1 != s2);
}

class FolderWalk : public ::testing::Test {
protected:
    FolderWalk() {
        a = tree.MakeFolder("A");
        b = tree.MakeFolder("B");
        host.path1 = a;
        host.path2 = b;
        host.regional = test::PlainDateSettings();
    }
    TempTree tree;
    TestHost host;
    std::string a, b;
};

TEST_F(FolderWalk, TwoLevelTwoWayRunGivesTheExactLog) {
    tree.Write("A/a.txt", "aa");
    tree.Write("A/Z.txt", "z");
    tree.Write("A/sub/b.txt", "b");
    tree.Write("B/a.txt", "a");

    RunCommand(host);

    const std::string expected =
        kStart +
        // First pass: "." and ".." first, then byte order ('Z' before 'a').
        Header(a, b) + Entry(".") + Entry("..") + Entry("Z.txt") +
        Pair(a + "Z.txt", b + "Z.txt", 1, -1) + Entry("a.txt") +
        Pair(a + "a.txt", b + "a.txt", 2, 1) + Entry("sub") + Header(a + "sub/", b + "sub/") +
        Entry(".") + Entry("..") + Entry("b.txt") + Pair(a + "sub/b.txt", b + "sub/b.txt", 1, -1) +
        // Second pass, from side 2.
        Header(b, a) + Entry(".") + Entry("..") + Entry("Z.txt") +
        Pair(b + "Z.txt", a + "Z.txt", 1, 1) + Entry("a.txt") +
        Pair(b + "a.txt", a + "a.txt", 2, 2) + Entry("sub") + Header(b + "sub/", a + "sub/") +
        Entry(".") + Entry("..") + Entry("b.txt") + Pair(b + "sub/b.txt", a + "sub/b.txt", 1, 1) +
        kEnd;
    EXPECT_EQ(host.log.text, expected);
    EXPECT_EQ(ReadFile(b + "sub/b.txt"), "b");
    EXPECT_EQ(ReadFile(b + "a.txt"), "aa");
    // Folder settings are read at the start of every folder, before its header.
    EXPECT_EQ(std::vector<std::string>(host.events.begin(), host.events.begin() + 3),
              (std::vector<std::string>{"RunScope", "IncludeSubfolders", "AutoCreateFolders"}));
}

TEST_F(FolderWalk, TwoWayBringsFilesAndSubfoldersToBothSides) {
    tree.Write("A/only-a", "1");
    tree.Write("A/left/deep/x", "x");
    tree.Write("B/only-b", "22");
    tree.Write("B/right/y", "y");
    RunCommand(host);
    EXPECT_EQ(ListNames(a), "left only-a only-b right");
    EXPECT_EQ(ListNames(b), "left only-a only-b right");
    EXPECT_EQ(ReadFile(b + "left/deep/x"), "x");
    EXPECT_EQ(ReadFile(a + "right/y"), "y");
    EXPECT_EQ(ReadFile(a + "only-b"), "22");
    EXPECT_EQ(host.copiesDone, 4);
}

TEST_F(FolderWalk, OneWayLeavesFilesOnlyOnSide2Unseen) {
    host.twoWay = false;
    tree.Write("B/only-b", "2");
    RunCommand(host);
    EXPECT_EQ(host.log.text, kStart + Header(a, b) + Entry(".") + Entry("..") + kEnd);
    EXPECT_FALSE(Exists(a + "only-b"));
}

TEST_F(FolderWalk, SubfoldersOffGiveEntryLinesOnly) {
    host.twoWay = false;
    host.includeSubfolders = false;
    tree.Write("A/sub/x", "x");
    RunCommand(host);
    EXPECT_EQ(host.log.text,
              kStart + Header(a, b) + Entry(".") + Entry("..") + Entry("sub") + kEnd);
    EXPECT_FALSE(Exists(b + "sub"));
}

TEST_F(FolderWalk, AutoCreateOffWalksTheSubfolderAndEachCopyFails) {
    host.twoWay = false;
    host.autoCreateFolders = false;
    tree.Write("A/sub/x", "x");
    RunCommand(host);
    EXPECT_FALSE(Exists(b + "sub"));
    EXPECT_NE(host.log.text.find(Sizes(a + "sub/x", b + "sub/x", 1, -1) +
                                 "两个文件大小不同！文件1的大小大于文件2的大小。\n文件同步失败！"),
              std::string::npos);
    EXPECT_EQ(host.copiesFailed, 1);
}

TEST_F(FolderWalk, Folder1MissingGivesTheHeaderOnlyAndTheRunGoesOn) {
    host.path1 = tree.Path("none/");
    tree.Write("B/f", "f");
    RunCommand(host);
    // The first pass writes its header and says why it stops there; the
    // second lists B but cannot create the missing side's files.
    const std::string opening = kStart + Header(host.path1, b) + "文件夹读取失败！" + host.path1 +
                                "（No such file or directory）\n" + Header(b, host.path1) +
                                Entry(".") + Entry("..") + Entry("f");
    EXPECT_EQ(host.log.text.substr(0, opening.size()), opening);
    EXPECT_FALSE(Exists(host.path1));
    EXPECT_EQ(host.log.text.substr(host.log.text.size() - kEnd.size()), kEnd);
}

TEST_F(FolderWalk, Folder2MissingIsNotCreatedAndEveryCopyFails) {
    host.twoWay = false;
    host.path2 = tree.Path("none/");
    tree.Write("A/f", "f");
    tree.Write("A/sub/g", "g");
    RunCommand(host);
    EXPECT_FALSE(Exists(host.path2));
    EXPECT_EQ(host.copiesFailed, 2);
    for (const char* name : {"f", "sub", "g"})
        EXPECT_NE(host.log.text.find(Entry(name)), std::string::npos) << name;
}

// A path that names a folder means that folder, with or without its '/';
// any other path means the folder it lies in.
TEST_F(FolderWalk, EachPathMeansTheFolderItNames) {
    host.twoWay = false;
    tree.Write("A/f", "ff");
    tree.Write("B/f", "f");
    const std::string root = tree.Root();
    for (const auto& [p1, p2] : {std::pair<std::string, std::string>{root + "A", root + "B"},
                                 {a, root + "B"},
                                 {root + "A/f", root + "B/none"},
                                 {root + "A/none", b}}) {
        SCOPED_TRACE(p1 + " " + p2);
        tree.Write("B/f", "f");
        host.log.text.clear();
        host.path1 = p1;
        host.path2 = p2;
        RunCommand(host);
        EXPECT_EQ(host.log.text, kStart + Header(a, b) + Entry(".") + Entry("..") + Entry("f") +
                                     Pair(a + "f", b + "f", 2, 1) + kEnd);
        EXPECT_EQ(ListNames(tree.Root()), "A B");
    }
}

// Names of files and folders cannot forge log lines or reach the terminal
// raw: the header's folders, the entry lines and the pair's paths all show
// them escaped, while the files keep their real names.
TEST_F(FolderWalk, NamesAreShownEscapedAndFilesKeepTheirNames) {
    host.twoWay = false;
    const std::string forged = "x\n文件同步完成！";
    const std::string raw = "\x1b[2J\xff";
    const std::string side1 = tree.MakeFolder("甲\r");
    const std::string side2 = tree.MakeFolder("乙\\x41");
    tree.Write("甲\r/" + forged, "f");
    tree.Write("甲\r/" + raw, "rr");
    host.path1 = side1;
    host.path2 = side2;
    RunCommand(host);
    const std::string shown1 = tree.Root() + "甲\\x0D/";
    const std::string shown2 = tree.Root() + "乙\\x5Cx41/";
    const std::string forgedShown = "x\\x0A文件同步完成！";
    const std::string rawShown = "\\x1B[2J\\xFF";
    EXPECT_EQ(host.log.text,
              kStart + Header(shown1, shown2) + Entry(".") + Entry("..") + Entry(rawShown) +
                  Pair(shown1 + rawShown, shown2 + rawShown, 2, -1) + Entry(forgedShown) +
                  Pair(shown1 + forgedShown, shown2 + forgedShown, 1, -1) + kEnd);
    EXPECT_EQ(ReadFile(side2 + forged), "f");
    EXPECT_EQ(ReadFile(side2 + raw), "rr");
}

// A dry run compares and reports as with synchronisation off, and changes
// nothing: no copy, no folder.
TEST_F(FolderWalk, ADryRunReportsAndChangesNothing) {
    host.twoWay = false;
    host.changesAllowed = false;
    tree.Write("A/f", "ff");
    tree.Write("B/f", "f");
    tree.Write("A/sub/g", "g");
    RunCommand(host);
    const std::string larger = "两个文件大小不同！文件1的大小大于文件2的大小。\n\n";
    EXPECT_EQ(host.log.text, kStart + Header(a, b) + Entry(".") + Entry("..") + Entry("f") +
                                 Sizes(a + "f", b + "f", 2, 1) + larger + Entry("sub") +
                                 Header(a + "sub/", b + "sub/") + Entry(".") + Entry("..") +
                                 Entry("g") + Sizes(a + "sub/g", b + "sub/g", 1, -1) + larger +
                                 kEnd);
    EXPECT_EQ(ListNames(b), "f");
    EXPECT_EQ(ReadFile(b + "f"), "f");
    EXPECT_EQ(host.copiesDone + host.copiesFailed, 0);
}

TEST_F(FolderWalk, AnEmptyFolderPartIsNotTheCurrentFolder) {
    tree.Write("A/f", "f");
    const test::WorkingFolder here(a); // a run here must not touch A's files
    for (const auto& [p1, p2] :
         {std::pair<std::string, std::string>{"", b}, {b, ""}, {"f", b}, {b, "f"}}) {
        host.log.text.clear();
        host.path1 = p1;
        host.path2 = p2;
        host.twoWay = false;
        RunCommand(host);
        EXPECT_EQ(host.log.text, kStart + Header(p1 == b ? b : "", p2 == b ? b : "") +
                                     "文件夹读取失败！（没有指定文件夹）\n" + kEnd);
    }
    EXPECT_EQ(ListNames(b), "");
}

TEST_F(FolderWalk, HiddenFilesAndFoldersAreComparedAndWalked) {
    host.twoWay = false;
    tree.Write("A/.hidden", "h");
    tree.Write("A/.dir/x", "x");
    RunCommand(host);
    EXPECT_EQ(ReadFile(b + ".hidden"), "h");
    EXPECT_EQ(ReadFile(b + ".dir/x"), "x");
}

TEST_F(FolderWalk, ARunNeverWalksIntoItsOwnCopies) {
    // Side 2 lies inside side 1.
    tree.Write("A/f", "f");
    tree.Write("A/sub/g", "g");
    const std::string backup = tree.MakeFolder("A/backup");
    host.path2 = backup;
    RunCommand(host);
    EXPECT_NE(host.log.text.find(Entry("backup")), std::string::npos);
    EXPECT_EQ(host.log.text.find(Header(a + "backup/", backup + "backup/")), std::string::npos);
    EXPECT_EQ(ListNames(backup), "f sub");
    EXPECT_EQ(ReadFile(backup + "sub/g"), "g");
    // The second pass walks the copies back against side 1, and nothing more.
    EXPECT_NE(host.log.text.find(Header(backup, a)), std::string::npos);
    EXPECT_EQ(ListNames(a), "backup f sub");
}

TEST_F(FolderWalk, ASiblingWhoseNameStartsLikeTheOtherSideIsStillWalked) {
    host.twoWay = false;
    const std::string backup = tree.MakeFolder("A/backup");
    tree.Write("A/backupx/f", "f");
    host.path2 = backup;
    RunCommand(host);
    EXPECT_NE(host.log.text.find(Header(a + "backupx/", backup + "backupx/")), std::string::npos);
    EXPECT_EQ(ReadFile(backup + "backupx/f"), "f");
}

TEST_F(FolderWalk, AFifoIsAFileThatDoesNotOpen) {
    ASSERT_EQ(::mkfifo((a + "pipe").c_str(), 0600), 0);
    RunCommand(host); // must not hang
    EXPECT_NE(host.log.text.find(Entry("pipe") + Pair(a + "pipe", b + "pipe", -1, -1)),
              std::string::npos);
    EXPECT_FALSE(Exists(b + "pipe"));
}

TEST_F(FolderWalk, StopEndsThePassAtTheNextPollAndTheSecondPassHandlesOneEntry) {
    tree.Write("A/1", "1");
    tree.Write("A/2", "2");
    tree.Write("A/3", "3");
    // Stop during the yield after the third entry of the first pass: "1".
    host.onYield = [](TestHost& h, int n) {
        if (n == 3)
            h.stopRequested = true;
    };
    RunCommand(host);
    EXPECT_EQ(host.log.text, kStart + Header(a, b) + Entry(".") + Entry("..") + Entry("1") +
                                 Pair(a + "1", b + "1", 1, -1) + Header(b, a) + Entry(".") + kEnd);
}

TEST_F(FolderWalk, StopDeepInsideUnwindsEveryLevelWithoutAnotherEntry) {
    host.twoWay = false;
    tree.Write("A/s/t/x", "x");
    tree.Write("A/s/t/y", "y");
    tree.Write("A/s/z", "z");
    tree.Write("A/z", "z");
    // Stop at the yield after "x", the first file of the deepest level.
    host.onYield = [&](TestHost& h, int) {
        if (h.log.text.find(Entry("x")) != std::string::npos)
            h.stopRequested = true;
    };
    RunCommand(host);
    const std::string& log = host.log.text;
    EXPECT_EQ(log.substr(log.size() - kEnd.size() - Pair(a + "s/t/x", b + "s/t/x", 1, -1).size()),
              Pair(a + "s/t/x", b + "s/t/x", 1, -1) + kEnd);
    EXPECT_EQ(log.find(Entry("y")), std::string::npos);
    EXPECT_EQ(log.find(Entry("z")), std::string::npos);
}

TEST_F(FolderWalk, SettingsChangedBetweenEntriesApplyAtTheirNextRead) {
    host.twoWay = false;
    tree.Write("A/1", "1");
    tree.Write("A/2", "2", test::UtcSeconds(2014, 5, 3, 9, 5, 8));
    tree.Write("B/2", "22", test::UtcSeconds(2014, 5, 3, 9, 5, 8));
    tree.Write("A/s/3", "3");
    host.onYield = [](TestHost& h, int n) {
        if (n == 3) { // after "1": compare by date from the next pair on
            h.comparisonMethod = ComparisonMethod::ByDate;
            h.autoCreateFolders = false; // from the next folder entered on
        }
    };
    RunCommand(host);
    EXPECT_NE(host.log.text.find(Pair(a + "1", b + "1", 1, -1)), std::string::npos);
    EXPECT_NE(
        host.log.text.find(Sizes(a + "2", b + "2", 1, 2) +
                           "文件1日期时间：2014-5-3 9:05:08\n文件2日期时间：2014-5-3 9:05:08\n"
                           "文件1的时间与文件2的时间相同\n\n"),
        std::string::npos);
    // The top folder read AutoCreateFolders before the change: s is created.
    EXPECT_TRUE(Exists(b + "s"));
}

TEST_F(FolderWalk, ALongRunFillsTheLogFarBeyond64KCharacters) {
    host.twoWay = false;
    host.autoSync = false;
    for (int i = 0; i < 1500; ++i)
        tree.Write("A/file-" + std::to_string(i), "x");
    RunCommand(host);
    EXPECT_GT(host.log.text.size(), 300000u);
    EXPECT_EQ(host.log.text.substr(host.log.text.size() - kEnd.size()), kEnd);
}

namespace deep {

int OpenFolderAt(int dirFd, const std::string& name) {
    return ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::string ReadAt(int dirFd, const std::string& name) {
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(missing)";
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n < 0 ? "(unread)" : std::string(buffer, static_cast<std::size_t>(n));
}

int OpenFiles() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr)
            ++count;
        ::closedir(dir);
    }
    return count;
}

} // namespace deep

// Folders held open take the walk past the longest path the system takes,
// with a bounded number of open files however deep it goes. Each level's
// file "z" sorts after its sub-folder, so it is compared on the way back up.
TEST_F(FolderWalk, WalksATreeDeeperThanTheLongestPathWithFewOpenFiles) {
    host.twoWay = false;
    const std::string name(120, 'd');
    const int depth = 60; // 60 levels of 121 bytes: beyond PATH_MAX (4096)
    int fd = ::open(a.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level <= depth; ++level) {
        const int file = ::openat(fd, "z", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        const std::string content = std::to_string(level);
        ASSERT_EQ(::write(file, content.data(), content.size()), ssize_t(content.size()));
        ::close(file);
        if (level < depth) {
            ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
            const int sub = deep::OpenFolderAt(fd, name);
            ::close(fd);
            fd = sub;
            ASSERT_GE(fd, 0);
        }
    }
    ::close(fd);

    const int before = deep::OpenFiles();
    int most = before;
    host.onYield = [&](TestHost&, int) { most = std::max(most, deep::OpenFiles()); };
    RunCommand(host);

    EXPECT_EQ(host.copiesDone, depth + 1);
    EXPECT_EQ(host.copiesFailed + host.stepsFailed, 0) << host.log.text.substr(0, 2000);
    EXPECT_LE(most - before, 40); // two folders a level for the levels held open
    fd = ::open(b.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level <= depth && fd >= 0; ++level) {
        EXPECT_EQ(deep::ReadAt(fd, "z"), std::to_string(level)) << "level " << level;
        const int sub = level < depth ? deep::OpenFolderAt(fd, name) : -1;
        ::close(fd);
        fd = sub;
    }
}

// The trashes that desktops keep at the top folder of a file system (a USB
// stick's root, say) hold the user's kept files and their records: they
// are never carried to the other side. The same names elsewhere are
// ordinary folders.
TEST_F(FolderWalk, TrashFoldersAtTheTopOfAFileSystemAreNeverSynced) {
    test::TmpfsMount mount(a);
    if (!mount.Mounted())
        GTEST_SKIP() << mount.WhyNot();
    host.twoWay = false;
    tree.Write("A/.Trash/1000/files/kept", "old");
    tree.Write("A/.Trash-1000/files/kept", "old");
    tree.Write("A/.Trash-x/f", "f");        // not a trash's name
    tree.Write("A/sub/.Trash-1000/f", "f"); // not at the top of a file system
    RunCommand(host);
    const std::string skipped = "回收站文件夹：已跳过\n";
    EXPECT_NE(host.log.text.find(Entry(".Trash") + skipped + Entry(".Trash-1000") + skipped +
                                 Entry(".Trash-x")),
              std::string::npos)
        << host.log.text;
    EXPECT_EQ(ListNames(b), ".Trash-x sub");
    EXPECT_EQ(ReadFile(b + "sub/.Trash-1000/f"), "f");
    EXPECT_EQ(host.copiesFailed + host.stepsFailed, 0);
}

} // namespace
} // namespace mirvex
