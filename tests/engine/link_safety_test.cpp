// Symbolic links in either tree, planted beforehand or swapped in during a
// run, never lead a walk or a copy outside the two folders.

#include "folder_walk.h"
#include "run_command.h"
#include "temp_tree.h"
#include "test_host.h"
#include "test_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace mirvex {
namespace {

using test::Exists;
using test::ListNames;
using test::ReadFile;
using test::TempTree;
using test::TestHost;

// Runs the command on small trees A/ and B/ holding symbolic links, then checks the files, the
// links and the log. PlantedLinks makes its links before the run. SwappedLinks puts one in place
// of an entry in mid-run, from the host's yield callback. Each table row brings functions that lay
// out the trees and check the result, while the test body checks what its rows share: outside/
// keeps its names. Folder paths end in a slash, so the checks append names to them directly.
const std::string kSkipped = "符号链接：已跳过\n";

// symlink_status looks at the link itself, where status would report on its target. A dangling
// link therefore still counts as a link, and a missing path gives false.
bool IsLink(const std::string& path) {
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path));
}

// A tree with the two sides A/ and B/ and a folder outside both.
struct Trees {
    // Must stay the first member: the three folders below are made through it, and members are
    // initialised in the order of their declaration.
    TempTree tree;
    std::string a = tree.MakeFolder("A");
    std::string b = tree.MakeFolder("B");
    std::string outside = tree.MakeFolder("outside");
    // `at` is taken from the tree's top, but `target` is handed on as written, so a relative one
    // resolves from the link's own folder: "../outside/victim" at B/x means outside/victim. A
    // failed assertion leaves only this function; the caller goes on.
    void Link(const std::string& target, const std::string& at) const {
        ASSERT_TRUE(test::MakeSymbolicLink(target, tree.Path(at))) << at;
    }
};

struct LinkCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    std::function<void(const Trees&)> prepare;
    std::function<void(const Trees&, const TestHost&)> check;
};

class PlantedLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(PlantedLinks, AreNeverFollowed) {
    MIRVEX_SKIP_WITHOUT(SymbolicLinks);
    Trees t;
    GetParam().prepare(t);
    // Taken after prepare, so that what the row itself puts into outside/ is not mistaken for
    // something the run left there.
    const std::string outsideBefore = ListNames(t.outside);
    TestHost host;
    // twoWay keeps its default, under which side 2 is also copied to side 1; rows that expect
    // files from B/ in A/ rest on this.
    host.path1 = t.a;
    host.path2 = t.b;
    RunCommand(host);
    GetParam().check(t, host);
    // Nothing appeared outside the two folders, temporary files included.
    EXPECT_EQ(ListNames(t.outside), outsideBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedLinks,
    ::testing::Values(
        // The user re-points a link on side 1; side 2 has an older, larger
        // copy under the link's name.
        LinkCase{"RepointedLinkOnSide1",
                 [](const Trees& tr) {
                     tr.tree.Write("A/v1.txt", "version one, the longer text");
                     tr.tree.Write("A/v2.txt", "version two");
                     tr.Link("v2.txt", "A/latest");
                     // 28 bytes against the 11 of v2.txt. A second pass that wrote through
                     // A/latest would put this text into A/v2.txt, which is why the check reads
                     // v2.txt on both sides.
                     tr.tree.Write("B/latest", "version one, the longer text");
                 },
                 [](const Trees& tr, const TestHost& host) {
                     EXPECT_EQ(ReadFile(tr.a + "v2.txt"), "version two");
                     EXPECT_EQ(ReadFile(tr.b + "v2.txt"), "version two");
                     EXPECT_TRUE(IsLink(tr.a + "latest"));
                     EXPECT_EQ(ReadFile(tr.b + "latest"), "version one, the longer text");
                     // Name and skip notice are sought as one string, which ties the notice to
                     // this entry and not to some other link.
                     EXPECT_NE(host.log.text.find("找到文件名:latest\n\n" + kSkipped),
                               std::string::npos);
                     // The second pass cannot put B/latest where the link stands.
                     EXPECT_NE(host.log.text.find("文件同步失败！目标不是普通文件"),
                               std::string::npos);
                     // Only the refused write of the second pass counts as a failed copy; skipping
                     // the link in the first pass does not.
                     EXPECT_EQ(host.copiesFailed, 1);
                 }},
        // A link on side 1 into side 2.
        LinkCase{"LinkIntoTheOtherSide",
                 [](const Trees& tr) {
                     tr.tree.Write("B/y", "short");
                     // 15 bytes against the 5 of B/y. Written to A/x through the link, they would
                     // end up in B/y, on the very side they came from.
                     tr.tree.Write("B/x", "the larger file");
                     tr.Link("../B/y", "A/x");
                 },
                 [](const Trees& tr, const TestHost&) {
                     EXPECT_EQ(ReadFile(tr.b + "y"), "short");
                     // y still reaches side 1: the link beside it does not stop the other entries.
                     EXPECT_EQ(ReadFile(tr.a + "y"), "short");
                     EXPECT_TRUE(IsLink(tr.a + "x"));
                 }},
        // A destination that is a link to a file outside.
        LinkCase{"DestinationLinkOutside",
                 [](const Trees& tr) {
                     tr.tree.Write("outside/victim", "victim");
                     tr.tree.Write("A/x", "the larger file");
                     tr.Link("../outside/victim", "B/x");
                 },
                 [](const Trees& tr, const TestHost& host) {
                     // The check shared by all rows compares names only and would miss an
                     // overwritten victim, so its content is read here.
                     EXPECT_EQ(ReadFile(tr.outside + "victim"), "victim");
                     EXPECT_TRUE(IsLink(tr.b + "x"));
                     EXPECT_NE(host.log.text.find("文件同步失败！目标不是普通文件"),
                               std::string::npos);
                 }},
        // A side-2 sub-folder that is a link to a folder outside.
        LinkCase{"SubfolderLinkOutside",
                 [](const Trees& tr) {
                     tr.tree.MakeFolder("outside/dir");
                     tr.tree.Write("A/sub/f", "f");
                     tr.tree.Write("A/sub/deeper/g", "g");
                     // If this link were followed, f and deeper/ would appear in outside/dir.
                     tr.Link("../outside/dir", "B/sub");
                 },
                 [](const Trees& tr, const TestHost& host) {
                     EXPECT_EQ(ListNames(tr.outside + "dir"), "");
                     EXPECT_TRUE(IsLink(tr.b + "sub"));
                     // The link already holds the name sub, so making the folder fails with the
                     // system's "File exists" and the link is left as it was.
                     EXPECT_NE(host.log.text.find("找到文件名:sub\n\n文件夹创建失败！" + tr.b +
                                                  "sub/（File exists）\n"),
                               std::string::npos)
                         << host.log.text;
                     // sub/ not created, one failure for all it would hold.
                     EXPECT_EQ(host.copiesFailed, 0);
                     EXPECT_EQ(host.stepsFailed, 1);
                 }},
        // A link to a secret the user may not read, for a run by root.
        LinkCase{"SourceLinkToASecret",
                 [](const Trees& tr) {
                     tr.tree.Write("outside/secret", "secret");
                     // With 0600 the owner, here the test itself, can still read the file, so a
                     // permission error would not explain a missing B/copy-me.
                     test::SetPermissionBits(tr.tree.Path("outside/secret"), 0600);
                     tr.Link("../outside/secret", "A/copy-me");
                 },
                 [](const Trees& tr, const TestHost&) { EXPECT_FALSE(Exists(tr.b + "copy-me")); }},
        // Links to folders, dangling links: listed, skipped, not made.
        LinkCase{"FolderAndDanglingLinks",
                 [](const Trees& tr) {
                     tr.tree.Write("outside/inner", "i");
                     tr.Link("../outside", "A/dirlink");
                     tr.Link("nowhere", "A/dangling");
                     // Leads to the tree's top, which holds A/ itself: a walk that followed it
                     // would come upon A/up again and again.
                     tr.Link("..", "A/up");
                 },
                 [](const Trees& tr, const TestHost& host) {
                     EXPECT_EQ(ListNames(tr.b), "");
                     for (const char* name : {"dangling", "dirlink", "up"})
                         EXPECT_NE(host.log.text.find(std::string("找到文件名:") + name + "\n\n" +
                                                      kSkipped),
                                   std::string::npos)
                             << name;
                     // A walk into dirlink would announce it as a folder being compared; the
                     // missing line shows that it was not entered.
                     EXPECT_EQ(host.log.text.find("第1个比较目录名：" + tr.a + "dirlink/"),
                               std::string::npos);
                 }}),
    [](const ::testing::TestParamInfo<LinkCase>& row) { return row.param.name; });

// The two folders the user names are the exception: a link there is followed, and only links below
// them are passed over.
TEST(TopFolders, MayThemselvesBeLinks) {
    MIRVEX_SKIP_WITHOUT(SymbolicLinks);
    Trees trees;
    trees.tree.Write("A/f", "f");
    trees.Link(trees.a, "linkA");
    trees.Link(trees.b, "linkB");
    TestHost host;
    host.path1 = trees.tree.Path("linkA/");
    host.path2 = trees.tree.Path("linkB/");
    RunCommand(host);
    EXPECT_EQ(ReadFile(trees.b + "f"), "f");
    // One copy in all: on the way back f is already on both sides.
    EXPECT_EQ(host.copiesDone, 1);
}

// A part of a path swapped for a link between the listing and its use.
struct SwapCase {
    const char* name;
    std::function<void(const Trees&)> prepare;
    std::function<void(const Trees&)> swap; // at the yield after the entry "1"
    std::function<void(const Trees&, const TestHost&)> check;
};

// Moves the entry aside instead of deleting it, so "B/2" leaves B/2.moved next to the new link. If
// the rename fails, the assertion returns before a link is made.
void Replace(const Trees& trees, const std::string& at, const std::string& target) {
    ASSERT_NO_THROW(std::filesystem::rename(trees.tree.Path(at), trees.tree.Path(at + ".moved")));
    trees.Link(target, at);
}

class SwappedLinks : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwappedLinks, LeadNowhereOutside) {
    MIRVEX_SKIP_WITHOUT(SymbolicLinks);
    Trees trees;
    trees.tree.Write("A/1", "first");
    trees.tree.Write("outside/victim", "victim");
    GetParam().prepare(trees);
    TestHost host;
    host.path1 = trees.a;
    host.path2 = trees.b;
    // One direction only: a way back could also copy B/2.moved to side 1 and upset the counts the
    // rows expect.
    host.twoWay = false;
    bool swapped = false;
    host.onYield = [&](TestHost& h, int) {
        // The log keeps its text, so this stays true at later yields. Without the flag a second
        // swap would move the link itself aside. The rows swap "2", which is handled after "1".
        if (!swapped && h.log.text.find("找到文件名:1\n") != std::string::npos) {
            swapped = true;
            GetParam().swap(trees);
        }
    };
    RunCommand(host);
    // Without a swap the checks below could pass and prove nothing.
    ASSERT_TRUE(swapped);
    GetParam().check(trees, host);
    EXPECT_EQ(ReadFile(trees.outside + "victim"), "victim");
    EXPECT_EQ(ListNames(trees.outside), "victim");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SwappedLinks,
    ::testing::Values(SwapCase{"DestinationFile",
                               [](const Trees& tr) {
                                   tr.tree.Write("A/2", "the larger file");
                                   tr.tree.Write("B/2", "small");
                               },
                               [](const Trees& tr) { Replace(tr, "B/2", "../outside/victim"); },
                               [](const Trees& tr, const TestHost& host) {
                                   // Still a link: the copy neither wrote through it, which would
                                   // change the victim, nor put a new file in its place.
                                   EXPECT_TRUE(IsLink(tr.b + "2"));
                                   EXPECT_EQ(host.copiesDone, 1); // "1" only
                               }},
                      SwapCase{"SourceFile", [](const Trees& tr) { tr.tree.Write("A/2", "mine"); },
                               [](const Trees& tr) { Replace(tr, "A/2", "../outside/victim"); },
                               [](const Trees& tr, const TestHost&) {
                                   EXPECT_FALSE(Exists(tr.b + "2")); // the victim was not read
                               }},
                      SwapCase{"Side1Subfolder",
                               [](const Trees& tr) { tr.tree.Write("A/2/f", "f"); },
                               [](const Trees& tr) { Replace(tr, "A/2", "../outside"); },
                               [](const Trees& tr, const TestHost& host) {
                                   EXPECT_FALSE(Exists(tr.b + "2/victim"));
                                   // The text sought ends at the bracket, leaving the system's
                                   // reason open.
                                   EXPECT_NE(host.log.text.find("文件夹读取失败！" + tr.a + "2/（"),
                                             std::string::npos)
                                       << host.log.text;
                               }},
                      SwapCase{"Side2Subfolder",
                               [](const Trees& tr) {
                                   // Named like the file in outside/, so following B/2 would
                                   // overwrite the victim.
                                   tr.tree.Write("A/2/victim", "overwrite?");
                                   tr.tree.MakeFolder("B/2");
                               },
                               [](const Trees& tr) { Replace(tr, "B/2", "../outside"); },
                               [](const Trees& tr, const TestHost& host) {
                                   // The sum below leaves open whether the failure counts as a
                                   // copy or as a step.
                                   EXPECT_TRUE(IsLink(tr.b + "2"));
                                   // 2/ could not be made in the link's place:
                                   // one failure for all it would hold.
                                   EXPECT_EQ(host.copiesFailed + host.stepsFailed, 1);
                               }}),
    [](const ::testing::TestParamInfo<SwapCase>& row) { return row.param.name; });

} // namespace
} // namespace mirvex
