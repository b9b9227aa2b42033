#include "expected_log.h"
#include "file_system.h"
#include "folder_walk.h"
#include "look_ahead.h"
#include "ordinary_user.h"
#include "pending_copy.h"
#include "private_user_folders.h"
#include "run_command.h"
#include "temp_tree.h"
#include "test_host.h"
#include "test_mounts.h"
#include "test_system.h"
#include "working_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <ostream>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace mirvex {
namespace {

namespace fs = std::filesystem;

using test::Exists;
using test::ListNames;
using test::ReadFile;
using test::TempTree;
using test::TestHost;

const std::string kStart = test::StartLine();
const std::string kEnd = test::ClosingLine();
const std::string kStopped = "操作已被用户停止！\n";
const std::string kOtherTopSkipped = "文件夹是另一个比较目录，已跳过\n";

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
    // Folder settings are read at the start of every folder, before its
    // header (after the run has read whether it may change anything).
    EXPECT_EQ(std::vector<std::string>(host.events.begin(), host.events.begin() + 4),
              (std::vector<std::string>{"RunScope", "ChangesAllowed", "IncludeSubfolders",
                                        "AutoCreateFolders"}));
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

// A path 1 meant as a new folder cannot be listed in the first pass; the
// way back makes it, as it makes any missing folder, and fills it.
TEST_F(FolderWalk, AMissingFolder1IsMadeOnTheWayBack) {
    host.path1 = tree.Path("none/");
    tree.Write("B/f", "f");
    RunCommand(host);
    EXPECT_EQ(host.log.text, kStart + Header(host.path1, b) + "文件夹读取失败！" + host.path1 +
                                 "（" + test::ErrorText(test::SystemError::NoSuchEntry) + "）\n" +
                                 Header(b, host.path1) + Entry(".") + Entry("..") + Entry("f") +
                                 Pair(b + "f", host.path1 + "f", 1, -1) + kEnd);
    EXPECT_EQ(ReadFile(host.path1 + "f"), "f");
    EXPECT_EQ(host.stepsFailed, 1);
}

// A missing folder 2 is made like a missing sub-folder, but only where its
// parent stands: a disk that is not mounted is said once, and that pass
// walks nothing. Path 2 is "new/" below the folder of the row ("B", or
// "gone", which is missing). In the log, "@" stands for path 1 and "=" for
// path 2.
struct MissingTopCase {
    const char* name;
    const char* parent;
    bool autoCreate;
    bool changesAllowed;
    bool walked;          // the log lists A and compares its file f
    const char* log;      // the rest of the log, before the closing line
    const char* madeFile; // "f" as copied into path 2, or nothing made
    int failed;
};

class MissingTopFolder : public FolderWalk, public ::testing::WithParamInterface<MissingTopCase> {};

TEST_P(MissingTopFolder, IsMadeOnlyWhereItsParentStands) {
    const MissingTopCase& c = GetParam();
    host.twoWay = false;
    host.autoCreateFolders = c.autoCreate;
    host.changesAllowed = c.changesAllowed;
    host.path2 = tree.Path(std::string(c.parent) + "/new/");
    tree.Write("A/f", "ff");
    RunCommand(host);
    std::string expected =
        std::string(c.walked ? "找到文件名:.\n\n找到文件名:..\n\n找到文件名:f\n\n"
                               "文件1名称：@f\n文件2名称：=f\n"
                               "文件1的大小为：2字节(Bytes).\n"
                               "文件2的大小为：-1字节(Bytes).\n"
                               "两个文件大小不同！文件1的大小大于文件2的大小。\n"
                             : "") +
        c.log;
    for (std::size_t at; (at = expected.find('=')) != std::string::npos;)
        expected.replace(at, 1, host.path2);
    for (std::size_t at; (at = expected.find('@')) != std::string::npos;)
        expected.replace(at, 1, a);
    for (std::size_t at; (at = expected.find('~')) != std::string::npos;)
        expected.replace(at, 1, test::ErrorText(test::SystemError::NoSuchEntry));
    EXPECT_EQ(host.log.text, kStart + Header(a, host.path2) + expected + kEnd);
    if (c.madeFile != nullptr)
        EXPECT_EQ(ReadFile(host.path2 + "f"), c.madeFile);
    else
        EXPECT_FALSE(Exists(host.path2));
    EXPECT_FALSE(Exists(tree.Path("gone"))); // parents are never made
    EXPECT_EQ(host.stepsFailed + host.copiesFailed, c.failed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MissingTopFolder,
    ::testing::Values(MissingTopCase{"MadeWhereItsParentStands", "B", true, true, true,
                                     "文件同步完成！\n\n", "ff", 0},
                      MissingTopCase{"NeverMadeWithItsParent", "gone", true, true, false,
                                     "文件夹创建失败！=（上一级文件夹不存在）\n", nullptr, 1},
                      MissingTopCase{"NotMadeWhenFoldersAreNotToBeMade", "B", false, true, true,
                                     "文件同步失败！无法在目标文件夹中写入文件（~）\n\n", nullptr,
                                     1},
                      MissingTopCase{"NotMadeInADryRun", "B", true, false, true, "\n", nullptr, 0}),
    [](const ::testing::TestParamInfo<MissingTopCase>& row) { return row.param.name; });

// A sub-folder that cannot be made on side 2 (a file has its name there) is
// one failure: the walk does not go in to fail each of its files again.
TEST_F(FolderWalk, ASubfolderNotMadeIsOneFailureForAllItsFiles) {
    for (const char* name : {"a", "b", "c"})
        tree.Write(std::string("A/sub/") + name, "side 1");
    tree.Write("B/sub", "a file of that name");
    host.twoWay = false;
    RunCommand(host);
    EXPECT_EQ(host.stepsFailed + host.copiesFailed, 1) << host.log.text;
    EXPECT_NE(host.log.text.find("文件夹创建失败！" + b + "sub" + test::Separator()),
              std::string::npos)
        << host.log.text;
    EXPECT_EQ(host.log.text.find(Header(a + "sub/", b + "sub/")), std::string::npos)
        << host.log.text;
    EXPECT_EQ(ReadFile(b + "sub"), "a file of that name");
}

// A two-way run whose side 2 the first pass did not make has no second
// pass: the first has said why, and one cause counts as one failure.
TEST_F(FolderWalk, ASide2NotMadeIsNotWalkedBack) {
    tree.Write("A/f", "ff");
    host.twoWay = true;
    for (const bool dryRun : {false, true}) {
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        host.path2 = tree.Path(dryRun ? "B/new/" : "gone/new/");
        host.changesAllowed = !dryRun;
        host.stepsFailed = host.copiesFailed = 0;
        RunCommand(host);
        EXPECT_EQ(host.log.text.find(Header(host.path2, a)), std::string::npos) << host.log.text;
        EXPECT_EQ(host.stepsFailed + host.copiesFailed, dryRun ? 0 : 1) << host.log.text;
        EXPECT_FALSE(Exists(host.path2));
    }
}

// A sub-folder made on side 2 takes its namesake's permission bits less the
// umask, as a copy of it would; its owner may always fill it (and an undo
// empty it). Folder 2 made new has the usual mode.
struct NewFolderModeCase {
    const char* name;
    unsigned source;
    unsigned umask;
    unsigned made;
};

void PrintTo(const NewFolderModeCase& row, std::ostream* out) {
    *out << row.name;
}

class NewFolderMode : public FolderWalk, public ::testing::WithParamInterface<NewFolderModeCase> {};

TEST_P(NewFolderMode, FollowsTheSourceFolderLessTheUmask) {
    MIRVEX_SKIP_WITHOUT(PermissionBits);
    const NewFolderModeCase& c = GetParam();
    host.twoWay = false;
    host.path2 = b + "new/";
    tree.Write("A/sub/f", "f");
    ASSERT_TRUE(test::SetPermissionBits(a + "sub", c.source));
    const unsigned before = test::SetUmask(c.umask);
    RunCommand(host);
    test::SetUmask(before);
    EXPECT_EQ(test::PermissionBits(host.path2 + "sub"), c.made);
    EXPECT_EQ(test::PermissionBits(host.path2), 0777u & ~c.umask);
    EXPECT_EQ(ReadFile(host.path2 + "sub/f"), "f");
    EXPECT_EQ(host.copiesFailed + host.stepsFailed, 0) << host.log.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewFolderMode,
    ::testing::Values(NewFolderModeCase{"GroupMayReadOthersNothing", 0750, 022, 0750},
                      NewFolderModeCase{"APrivateUmaskTakesMore", 0750, 077, 0700},
                      NewFolderModeCase{"TheStickyBitIsKept", 01777, 022, 01755},
                      NewFolderModeCase{"TheOwnerMayAlwaysFillIt", 0555, 022, 0755}),
    [](const ::testing::TestParamInfo<NewFolderModeCase>& row) { return row.param.name; });

// A file that stands where folder 2 should be made: the pass walks nothing.
TEST_F(FolderWalk, AFileWhereFolder2ShouldBeMadeEndsThePass) {
    host.twoWay = false;
    tree.Write("A/f", "f");
    tree.Write("B/new", "a file");
    host.path2 = test::SystemPath(b + "new/");
    RunCommand(host);
    EXPECT_EQ(host.log.text, kStart + Header(a, host.path2) + "文件夹创建失败！" + host.path2 +
                                 "（" + test::ErrorText(test::SystemError::AlreadyThere) + "）\n" +
                                 kEnd);
    EXPECT_EQ(ReadFile(b + "new"), "a file");
    EXPECT_EQ(host.stepsFailed, 1);
}

// Each path means the folder it names, with or without its '/', or the
// folder of the file it names.
TEST_F(FolderWalk, EachPathMeansTheFolderItNames) {
    host.twoWay = false;
    tree.Write("A/f", "ff");
    const std::string root = tree.Root();
    for (const auto& [p1, p2] : {std::pair<std::string, std::string>{root + "A", root + "B"},
                                 {a, root + "B"},
                                 {tree.Path("A/f"), tree.Path("B/f")}}) {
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

// A path that names nothing, and is not meant as a new folder by its '/',
// is refused before anything is done: no log, no folder, no copy, no
// journal, and Run stays as it was. A typing mistake never means the folder
// above it, nor a new folder typed without its '/' the disk it is on.
TEST_F(FolderWalk, APathThatNamesNothingIsRefusedBeforeAnythingIsDone) {
    test::PrivateUserFolders user;
    tree.Write("家/文档/日记.txt", "private");
    tree.Write("家/文档/a.txt", "a");
    tree.MakeFolder("U盘/文档");
    const std::string home = tree.Path("家/"), stick = tree.Path("U盘/");
    struct Refused {
        std::string path1, path2, message;
    };
    const std::string hint = "未做任何操作。要使用一个新文件夹，请在路径末尾加上“" +
                             std::string(1, test::Separator()) + "”。";
    for (const Refused& c : {
             Refused{home + "文挡", stick,
                     "路径1既不是已有的文件夹，也不是已有的文件：" + home + "文挡\n" + hint},
             Refused{home + "文档", stick + "新备份",
                     "路径2既不是已有的文件夹，也不是已有的文件：" + stick + "新备份\n" + hint},
             // An empty box is said to be empty, and a new folder's '/'
             // is no help there.
             Refused{"", "",
                     "路径1是空的：请输入或选择一个文件夹或文件。\n"
                     "路径2是空的：请输入或选择一个文件夹或文件。\n"
                     "未做任何操作。"},
             Refused{"", home + "文挡",
                     "路径1是空的：请输入或选择一个文件夹或文件。\n"
                     "路径2既不是已有的文件夹，也不是已有的文件：" +
                         home + "文挡\n" + hint},
             // A blank at the end, easily typed and hard to see, is pointed
             // out. (Windows itself drops a closing space from a path, so
             // the names here name nothing either way.)
             Refused{home + "文挡 ", stick,
                     "路径1既不是已有的文件夹，也不是已有的文件：" + home + "文挡 \n" +
                         "路径1的末尾有空格，请检查是否多输入了空格。\n" + hint},
             Refused{home + "文档", stick + "新备份\u3000",
                     "路径2既不是已有的文件夹，也不是已有的文件：" + stick + "新备份\u3000\n" +
                         "路径2的末尾有空格，请检查是否多输入了空格。\n" + hint},
         }) {
        SCOPED_TRACE(c.path1 + " " + c.path2);
        host.path1 = c.path1;
        host.path2 = c.path2;
        host.log.text = "kept";
        host.events.clear();
        const RunResult result = RunCommand(host);
        EXPECT_EQ(result.end, RunEnd::Refused);
        EXPECT_EQ(result.refusal, c.message);
        EXPECT_EQ(host.log.text, "kept");
        EXPECT_EQ(host.events, std::vector<std::string>{"RunScope"});
    }
    EXPECT_EQ(ListNames(tree.Root()), "A B U盘 家");
    EXPECT_EQ(ListNames(stick), "文档");
    EXPECT_FALSE(Exists(user.Journals()));

    // The same new folder with its '/' is made and filled.
    host.path1 = home + "文档";
    host.path2 = stick + "新备份/";
    host.twoWay = false;
    EXPECT_EQ(RunCommand(host).end, RunEnd::Finished);
    EXPECT_EQ(ListNames(stick + "新备份"), "a.txt 日记.txt");
    EXPECT_EQ(ListNames(stick + "文档"), "");
}

// A path that names something that holds no files is refused as one that
// names nothing is, with words that say what it is: a link that leads
// nowhere (to a stick that is not mounted) is never taken for the folder it
// stands in, nor is a pipe, a socket or a device. Nothing is done at all.
struct HoldsNoFilesCase {
    const char* name;
    const char* words;
    // Makes the thing in `home` and gives its path; throws test::Unavailable
    // where the system cannot make it.
    std::string (*make)(const std::string& home);
};

void PrintTo(const HoldsNoFilesCase& c, std::ostream* out) {
    *out << c.name;
}

class HoldsNoFiles : public FolderWalk, public ::testing::WithParamInterface<HoldsNoFilesCase> {};

TEST_P(HoldsNoFiles, IsRefusedWithWordsThatSayWhatItIs) {
    test::PrivateUserFolders user;
    tree.Write("home/taxes.pdf", "private");
    const std::string home = tree.Path("home/");
    std::string path;
    try {
        path = GetParam().make(home);
    } catch (const test::Unavailable& unavailable) {
        GTEST_SKIP() << unavailable.why;
    }
    const std::string hint = "未做任何操作。要使用一个新文件夹，请在路径末尾加上“" +
                             std::string(1, test::Separator()) + "”。";
    for (const bool asPath1 : {true, false}) {
        SCOPED_TRACE(asPath1 ? "path 1" : "path 2");
        host.path1 = asPath1 ? path : a;
        host.path2 = asPath1 ? b : path;
        host.log.text = "kept";
        const RunResult result = RunCommand(host);
        EXPECT_EQ(result.end, RunEnd::Refused);
        EXPECT_EQ(result.refusal,
                  std::string(asPath1 ? "路径1" : "路径2") + GetParam().words + path + "\n" + hint);
        EXPECT_EQ(host.log.text, "kept");
    }
    EXPECT_EQ(ListNames(b), "");
    EXPECT_EQ(ReadFile(home + "taxes.pdf"), "private");
    EXPECT_FALSE(Exists(user.Journals()));
}

std::string MakeDanglingLink(const std::string& home) {
    test::Require(test::Need::SymbolicLinks);
    const std::string link = home + "stick";
    if (!test::MakeSymbolicLink("/media/not-mounted-stick-of-mirvex", link))
        throw test::Unavailable{"no link could be made"};
    return link;
}

std::string MakePipe(const std::string& home) {
    test::Require(test::Need::Fifos);
    if (!test::MakeFifo(home + "pipe"))
        throw test::Unavailable{"no FIFO could be made"};
    return home + "pipe";
}

std::string MakeSocket(const std::string& home) {
#ifdef _WIN32
    (void)home;
    throw test::Unavailable{"no sockets in folders here"};
#else
    // A socket's path must be short: it is bound from its folder.
    const test::WorkingFolder here(home);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "socket");
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!bound)
        throw test::Unavailable{"no socket could be made"};
    return home + "socket";
#endif
}

std::string DeviceName(const std::string& home) {
#ifdef _WIN32
    return home + "NUL"; // a device's name stands for the device in any folder
#else
    (void)home;
    return "/dev/null";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Table, HoldsNoFiles,
    ::testing::Values(HoldsNoFilesCase{"DanglingLink",
                                       "是一个指向不存在位置的链接，不是文件夹或文件：",
                                       MakeDanglingLink},
                      HoldsNoFilesCase{"Pipe", "是一个管道，不是文件夹或文件：", MakePipe},
                      HoldsNoFilesCase{"Socket", "是一个套接字，不是文件夹或文件：", MakeSocket},
                      HoldsNoFilesCase{"Device", "是一个设备，不是文件夹或文件：", DeviceName}),
    [](const auto& row) { return std::string(row.param.name); });

// Names of files and folders cannot forge log lines or reach the terminal
// raw: the header's folders, the entry lines and the pair's paths all show
// them escaped, while the files keep their real names.
TEST_F(FolderWalk, NamesAreShownEscapedAndFilesKeepTheirNames) {
    MIRVEX_SKIP_WITHOUT(AnyNameBytes);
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

// A file named without a folder lies in the current folder, which it means;
// a walk given no folder at all walks nothing, and never the current folder.
TEST_F(FolderWalk, AFileWithoutAFolderPartMeansTheCurrentFolder) {
    tree.Write("A/f", "f");
    const test::WorkingFolder here(a);
    host.twoWay = false;
    host.path1 = "f";
    host.path2 = b;
    RunCommand(host);
    EXPECT_EQ(host.log.text, kStart + Header("./", b) + Entry(".") + Entry("..") + Entry("f") +
                                 Pair("./f", b + "f", 1, -1) + kEnd);
    host.log.text.clear();
    CompareFolder(host, "", b);
    EXPECT_EQ(host.log.text, Header("", b) + "文件夹读取失败！（没有指定文件夹）\n");
    EXPECT_EQ(ListNames(b), "f");
}

// Every name below a folder, the folder's own included, with its content
// and its date to the nanosecond: a folder's date changes with every name
// added or taken away.
std::string TreeState(const std::string& folder) {
    std::string state = "@" + std::to_string(test::LastWriteNs(folder));
    std::vector<std::string> names;
    std::error_code unlisted;
    for (const auto& entry : std::filesystem::directory_iterator(folder, unlisted))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + name;
        state += " " + name +
                 (std::filesystem::is_directory(std::filesystem::symlink_status(path))
                      ? "{" + TreeState(path + "/") + "}"
                      : "=" + ReadFile(path) + "@" + std::to_string(test::LastWriteNs(path)));
    }
    return state;
}

// A backup that goes one way, in both passes: path 1's side is never
// written, made or cleared, and a newer file on path 2's side is said and
// kept, which is no failure.
TEST_F(FolderWalk, OnlyIntoPath2NeverChangesAnythingOnPath1InEitherPass) {
    host.syncMethod = SyncMethod::OnlyIntoPath2;
    host.comparisonMethod = ComparisonMethod::ByDate;
    tree.Write("A/newer", "side 1, newer", 1600000200);
    tree.Write("B/newer", "side 2", 1600000100);
    tree.Write("A/older", "side 1", 1600000100);
    tree.Write("B/older", "side 2, newer", 1600000200);
    tree.Write("A/sub/y", "only on side 1", 1600000300);
    tree.Write("B/only2", "only on side 2", 1600000400);
    tree.Write("B/dir2/x", "in a folder only on side 2", 1600000500);
    const std::string before = TreeState(a);

    RunCommand(host);

    EXPECT_EQ(TreeState(a), before);
    EXPECT_EQ(ReadFile(b + "newer"), "side 1, newer");
    EXPECT_EQ(ReadFile(b + "older"), "side 2, newer");
    EXPECT_EQ(ReadFile(b + "sub/y"), "only on side 1");
    EXPECT_EQ(host.copiesDone, 2);
    EXPECT_EQ(host.copiesFailed + host.stepsFailed, 0);
    const std::string heldBack = "文件未同步：路径2中的文件较新，只用路径1中的文件更新路径2\n";
    for (const std::string& pair : {a + "older", b + "only2", test::SystemPath(b + "dir2/x")}) {
        const std::size_t at = host.log.text.find("文件1名称：" + pair + "\n");
        ASSERT_NE(at, std::string::npos) << pair;
        EXPECT_NE(host.log.text.find(heldBack, at), std::string::npos) << pair;
    }
    // The way back walks side 2's own folder without making it on side 1.
    EXPECT_NE(host.log.text.find(Header(b + "dir2/", a + "dir2/")), std::string::npos);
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
    EXPECT_NE(host.log.text.find(Entry("backup") + kOtherTopSkipped), std::string::npos)
        << host.log.text;
    EXPECT_EQ(host.log.text.find(Header(a + "backup/", backup + "backup/")), std::string::npos);
    EXPECT_EQ(ListNames(backup), "f sub");
    EXPECT_EQ(ReadFile(backup + "sub/g"), "g");
    // The second pass walks the copies back against side 1, and nothing more.
    EXPECT_NE(host.log.text.find(Header(backup, a)), std::string::npos);
    EXPECT_EQ(ListNames(a), "backup f sub");
}

// Path 1 inside path 2: side 1's sub-folder "data" has path 1's own top
// folder as its namesake on side 2. No pass enters the other side's top
// folder, on either side, and says so once where it passes it over: a
// backup into path 2 writes nothing under path 1.
struct Path1InsideCase {
    const char* name;
    SyncMethod sync;
    bool twoWay;
    int passedOver; // lines saying so: one in each pass
};

void PrintTo(const Path1InsideCase& c, std::ostream* out) {
    *out << c.name;
}

class Path1InsidePath2 : public FolderWalk,
                         public ::testing::WithParamInterface<Path1InsideCase> {};

TEST_P(Path1InsidePath2, NoPassEntersTheOtherSidesTopFolder) {
    const Path1InsideCase& c = GetParam();
    tree.Write("A/data/f", "1");
    tree.Write("A/data/data/f", "side 1's own, and longer");
    host.path1 = a + "data";
    host.path2 = a;
    host.syncMethod = c.sync;
    host.twoWay = c.twoWay;
    RunCommand(host);
    EXPECT_EQ(ReadFile(a + "data/f"), "1");
    EXPECT_EQ(ReadFile(a + "data/data/f"), "side 1's own, and longer");
    EXPECT_EQ(ListNames(a + "data"), "data f");
    EXPECT_EQ(ListNames(a + "data/data"), "f");
    EXPECT_EQ(ReadFile(a + "f"), "1"); // path 1's file, backed up into path 2
    EXPECT_EQ(host.log.text.find(Header(a + "data/data/", a + "data/")), std::string::npos)
        << host.log.text;
    std::size_t lines = 0;
    for (std::size_t at = 0;
         (at = host.log.text.find(Entry("data") + kOtherTopSkipped, at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(c.passedOver)) << host.log.text;
    EXPECT_EQ(host.copiesFailed + host.stepsFailed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Path1InsidePath2,
    ::testing::Values(Path1InsideCase{"OneWayBackup", SyncMethod::OnlyIntoPath2, false, 1},
                      Path1InsideCase{"BackupBothWaysWalked", SyncMethod::OnlyIntoPath2, true, 2},
                      Path1InsideCase{"TwoWay", SyncMethod::NewerOrLargerWins, true, 2}),
    [](const auto& row) { return std::string(row.param.name); });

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
    MIRVEX_SKIP_WITHOUT(Fifos);
    ASSERT_TRUE(test::MakeFifo(a + "pipe"));
    RunCommand(host); // must not hang
    EXPECT_NE(host.log.text.find(Entry("pipe") + Pair(a + "pipe", b + "pipe", -1, -1)),
              std::string::npos);
    EXPECT_FALSE(Exists(b + "pipe"));
}

TEST_F(FolderWalk, StopEndsThePassAtTheNextPollAndNoSecondPassStarts) {
    tree.Write("A/1", "1");
    tree.Write("A/2", "2");
    tree.Write("A/3", "3");
    // Stop during the yield after the third entry of the first pass: "1".
    host.onYield = [](TestHost& h, int n) {
        if (n == 3)
            h.stopRequested = true;
    };
    EXPECT_EQ(RunCommand(host).end, RunEnd::Stopped);
    // The log says so, and the way back never starts.
    EXPECT_EQ(host.log.text, kStart + Header(a, b) + Entry(".") + Entry("..") + Entry("1") +
                                 Pair(a + "1", b + "1", 1, -1) + kStopped + kEnd);
    EXPECT_TRUE(host.stopRequested);
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "TwoWay"), 0);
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
    const std::string last = Pair(a + "s/t/x", b + "s/t/x", 1, -1) + kStopped + kEnd;
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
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

// A walk dates every file with the offset of local time from UTC in force
// when it starts, even when the offset changes on the way (at a change of
// daylight-saving time, or here of the time zone itself); the next walk
// takes the new one.
TEST_F(FolderWalk, EveryFileOfAWalkIsDatedWithTheOffsetAtItsStart) {
    MIRVEX_SKIP_WITHOUT(TimeZoneChange);
    host.twoWay = false;
    host.autoSync = false;
    host.comparisonMethod = ComparisonMethod::ByDate;
    for (const char* name : {"A/1", "A/2", "B/1", "B/2"})
        tree.Write(name, "x", test::UtcSeconds(2014, 5, 3, 9, 5, 8));
    struct UtcAgain {
        ~UtcAgain() {
            test::SetEnvironment("TZ", "UTC");
            test::ApplyTimeZone();
        }
    } utcAgain;
    host.onYield = [](TestHost&, int n) {
        if (n == 3) { // after "1": eight hours east of UTC from now on
            test::SetEnvironment("TZ", "CST-8");
            test::ApplyTimeZone();
        }
    };
    auto dated = [&](const std::string& time) {
        const std::string dates = "文件1日期时间：2014-5-3 " + time + "\n文件2日期时间：2014-5-3 " +
                                  time + "\n文件1的时间与文件2的时间相同\n\n";
        return kStart + Header(a, b) + Entry(".") + Entry("..") + Entry("1") +
               Sizes(a + "1", b + "1", 1, 1) + dates + Entry("2") + Sizes(a + "2", b + "2", 1, 1) +
               dates + kEnd;
    };
    RunCommand(host);
    EXPECT_EQ(host.log.text, dated("9:05:08"));
    RunCommand(host);
    EXPECT_EQ(host.log.text, dated("17:05:08"));
}

// A folder that may be entered but not read: on side 2 (a drop box) its
// files are still compared and copies made in it; on side 1 it cannot be
// listed, which the log says with the system's words.
TEST_F(FolderWalk, AFolderThatMayBeEnteredButNotReadServesAsFarAsItCan) {
    MIRVEX_SKIP_WITHOUT(PermissionBits);
    host.twoWay = false;
    tree.Write("A/closed/f", "f");
    tree.Write("A/drop/f", "new");
    tree.MakeFolder("B/drop");
    for (const std::string& folder : {tree.Root(), a, b, a + "drop"})
        ASSERT_TRUE(test::SetPermissionBits(folder, 0777));
    ASSERT_TRUE(test::SetPermissionBits(a + "closed", 0311));
    ASSERT_TRUE(test::SetPermissionBits(b + "drop", 0333));
    // Opened by the superuser when the tests run as one: the ordinary
    // user's process must not take itself for the superuser.
    (void)platform::OpenNamedFolder(a);
    // The walk alone: the run's journal would lie in the superuser's home.
    const std::string log = test::AsOrdinaryUser([&] {
        CompareFolder(host, a, b);
        return host.log.text;
    });
    EXPECT_EQ(log, Header(a, b) + Entry(".") + Entry("..") + Entry("closed") +
                       Header(a + "closed/", b + "closed/") + "文件夹读取失败！" + a +
                       "closed/（Permission denied）\n" + Entry("drop") +
                       Header(a + "drop/", b + "drop/") + Entry(".") + Entry("..") + Entry("f") +
                       Pair(a + "drop/f", b + "drop/f", 3, -1));
    EXPECT_EQ(ReadFile(b + "drop/f"), "new");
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

// Folders held open take the walk past the longest path the system takes,
// with a bounded number of open files however deep it goes. Each level's
// file "z" sorts after its sub-folder, so it is compared on the way back up.
TEST_F(FolderWalk, WalksATreeDeeperThanTheLongestPathWithFewOpenFiles) {
    MIRVEX_SKIP_WITHOUT(DeeperThanLongestPath);
    host.twoWay = false;
    const std::string name(120, 'd');
    // 150 levels of 121 bytes: far beyond PATH_MAX (4096), and far more
    // levels than the walk and its look-ahead together ever hold open.
    const int depth = 150;
    {
        test::HeldTestFolder folder(a);
        for (int level = 0; level <= depth; ++level) {
            ASSERT_TRUE(folder.Write("z", std::to_string(level)));
            if (level < depth) {
                folder = folder.Sub(name, true);
                ASSERT_TRUE(folder.Valid());
            }
        }
    }

    const int before = test::OpenFileCount();
    int most = before;
    host.onYield = [&](TestHost&, int) { most = std::max(most, test::OpenFileCount()); };
    // Copies that wait hold a few files each, however deep they lie.
    host.copiesPerFlush = 8;
    RunCommand(host);

    EXPECT_EQ(host.copiesDone, depth + 1);
    EXPECT_EQ(host.copiesFailed + host.stepsFailed, 0) << host.log.text.substr(0, 2000);
    test::HeldTestFolder folder(b);
    for (int level = 0; level <= depth && folder.Valid(); ++level) {
        EXPECT_EQ(folder.Read("z"), std::to_string(level)) << "level " << level;
        folder = level < depth ? folder.Sub(name, false) : test::HeldTestFolder("");
    }
    MIRVEX_SKIP_WITHOUT(OpenFileCount);
    // Two folders a level for the levels held open, and what the look-ahead
    // holds: the pairs kept for tasks to come, and those being worked on.
    const int lookAhead =
        host.lookAheadThreads == 0
            ? 0
            : 2 * int(LookAhead::kMostHeldPairs + 2 * (host.lookAheadThreads + 1) + 1);
    const int waiting = int(host.copiesPerFlush * platform::kMostDescriptorsPerWaitingCopy);
    EXPECT_LE(most - before, 40 + lookAhead + waiting);
}

// A folder of side 2 swapped for another while its handle is closed, the
// walk more than kHeldLevels (16) levels below it: when the walk comes back
// to it by name, the folder there now is not the one it made, and nothing is
// written into it. Each level holds the file "z", compared on the way back.
TEST_F(FolderWalk, ASide2FolderSwappedFarAboveTheWalkIsNotWrittenTo) {
    MIRVEX_SKIP_WITHOUT(HandlesFollowRenames);
    host.twoWay = false;
    host.copiesPerFlush = 1; // the deepest copy is looked for while the walk goes on
    const int depth = 20;
    std::string below; // "d/" for each level below the top
    for (int i = 0; i <= depth; ++i, below += "d/")
        tree.Write("A/" + below + "z", std::to_string(i));
    const std::string deepest = b + below.substr(2) + "z";
    const std::string swapped = b + "d/d";
    bool swappedOut = false;
    host.onYield = [&](TestHost&, int) {
        if (swappedOut || !Exists(deepest))
            return;
        swappedOut = true;
        ASSERT_NO_THROW(fs::rename(swapped, b + "d/moved"));
        ASSERT_TRUE(fs::create_directory(swapped));
    };
    RunCommand(host);
    ASSERT_TRUE(swappedOut);
    EXPECT_EQ(ListNames(swapped), "");
    EXPECT_EQ(ReadFile(b + "d/z"), "1");   // the level above it is still the walk's
    EXPECT_FALSE(Exists(b + "d/moved/z")); // compared after the swap, never copied
    // The levels below the swapped one, up to the first still held open.
    EXPECT_EQ(host.copiesFailed, 3) << host.log.text;
}

// A folder mounted inside itself (a bind mount) is a way back up the tree:
// it is listed, and not walked again, on either side.
TEST_F(FolderWalk, AFolderMountedInsideItselfIsNotWalkedAgain) {
    tree.Write("A/f", "f");
    test::BindMount loop(a, tree.MakeFolder("A/loop"));
    if (!loop.Mounted())
        GTEST_SKIP() << loop.WhyNot();
    host.twoWay = false;
    // A walk that went round would never end: it is stopped far below.
    host.onYield = [](TestHost& h, int) {
        if (h.log.text.find("/loop/loop/") != std::string::npos)
            h.stopRequested = true;
    };
    RunCommand(host);
    EXPECT_FALSE(host.stopRequested);
    EXPECT_EQ(host.log.text.find(Header(a + "loop/", b + "loop/")), std::string::npos);
    EXPECT_NE(host.log.text.find(Entry("loop")), std::string::npos);
    EXPECT_EQ(ListNames(b), "f");
    EXPECT_EQ(host.copiesFailed + host.stepsFailed, 0);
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
