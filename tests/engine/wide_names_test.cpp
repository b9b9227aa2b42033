// Names beyond plain ASCII and beyond the old limits: Chinese names, the
// longest name the system takes, and paths longer than 260 characters. A
// two-way folder run brings each file to the other side, its log names it
// with the system's separator, and the undo takes back exactly what the run
// made, folders and all.

#include "expected_log.h"
#include "private_user_folders.h"
#include "run_command.h"
#include "temp_tree.h"
#include "test_host.h"
#include "test_system.h"
#include "undo_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace mirvex {
namespace {

namespace fs = std::filesystem;

fs::path U8Path(const std::string& path) {
    return fs::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// How many characters a path has as the system counts them: UTF-16 units
// (every character used here takes one), not bytes.
std::size_t Characters(const std::string& path) {
    std::size_t count = 0;
    for (const char c : path)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// Every file and folder below `root`, relative, with each file's content.
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> entries;
    const fs::path top = U8Path(test::AnyLengthPath(root));
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        const std::string relative = Utf8(entry.path().lexically_relative(top));
        entries[relative] =
            entry.is_directory() ? std::string("<folder>") : test::ReadFile(Utf8(entry.path()));
    }
    return entries;
}

// The folders `relative` (a path written with '/') lies in, deepest first.
std::vector<std::string> FoldersAbove(const std::string& relative) {
    std::vector<std::string> folders;
    for (std::size_t slash = relative.rfind('/'); slash != std::string::npos && slash > 0;
         slash = relative.rfind('/', slash - 1))
        folders.push_back(relative.substr(0, slash));
    return folders;
}

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// Five nested folders of 60 Chinese characters each: more than 300
// characters below the tree's own folder.
std::string DeepFolders() {
    std::string path;
    for (const char* character : {"深", "层", "目", "录", "夹"})
        path += Repeated(character, 60) + "/";
    return path;
}

struct WideNameCase {
    const char* what;
    std::string relative;     // the file's path below its side, written with '/'
    bool onSide1;             // where it is before the run
    bool longPath;            // whether its whole path is beyond 260 characters
    bool wideLongest = false; // whether it holds the longest name in units that are not bytes
};

std::ostream& operator<<(std::ostream& out, const WideNameCase& c) {
    return out << c.what;
}

class WideNames : public ::testing::TestWithParam<WideNameCase> {
protected:
    WideNames() : root(Utf8(fs::canonical(U8Path(tree.Root())))) {
        a = test::SystemPath(root + "/A/");
        b = test::SystemPath(root + "/B/");
        tree.MakeFolder("A");
        tree.MakeFolder("B");
        host.path1 = a;
        host.path2 = b;
        host.regional = test::PlainDateSettings();
    }

    // The undo's steps: every line after the lines that describe the run
    // (the last of which counts the folders it made) and before the end.
    std::string UndoSteps() {
        host.log.text.clear();
        UndoLastRun(host);
        const std::string& text = host.log.text;
        const std::string counted = "新建的文件夹：";
        const std::string end = "撤销上次同步结束！\n";
        const std::size_t last = text.find(counted);
        if (last == std::string::npos || text.size() < end.size() ||
            text.compare(text.size() - end.size(), end.size(), end) != 0)
            return "(unexpected) " + text;
        const std::size_t steps = text.find('\n', last) + 1;
        return text.substr(steps, text.size() - end.size() - steps);
    }

    test::PrivateUserFolders user; // the trash and the journals
    test::TempTree tree;
    const std::string root; // the tree's real path, as a run notes paths
    std::string a, b;
    test::TestHost host;
};

TEST_P(WideNames, GoBothWaysAndTheUndoTakesBackWhatTheRunMade) {
    const WideNameCase& c = GetParam();
    if (c.wideLongest) {
        MIRVEX_SKIP_WITHOUT(WideLongestNames);
    }
    const std::string content = std::string("内容：") + c.what;
    tree.Write((c.onSide1 ? "A/" : "B/") + c.relative, content);
    tree.Write("A/旁边.txt", "side 1 only");
    tree.Write("B/旁边.txt", "side 2's, longer");
    const std::string from = c.onSide1 ? a : b, to = c.onSide1 ? b : a;
    EXPECT_EQ(Characters(to + c.relative) > 260, c.longPath) << Characters(to + c.relative);
    const auto side1Before = Tree(a), side2Before = Tree(b);

    host.twoWay = true;
    RunCommand(host);

    // The copy, named with the system's separator in the log, in the
    // folders made for it on the way.
    const std::string& log = host.log.text;
    EXPECT_EQ(host.copiesFailed + host.stepsFailed, 0) << log;
    EXPECT_NE(log.find(test::SizeReport(from + c.relative, to + c.relative,
                                        static_cast<std::int64_t>(content.size()), -1, true)),
              std::string::npos)
        << log;
    for (const std::string& folder : FoldersAbove(c.relative))
        EXPECT_NE(log.find(test::HeaderBlock(from + folder + "/", to + folder + "/")),
                  std::string::npos)
            << folder;
    EXPECT_EQ(test::ReadFile(to + c.relative), content);
    EXPECT_EQ(test::ReadFile(a + "旁边.txt"), "side 2's, longer");

    // The undo: the copy goes to the trash, then every folder made for it,
    // deepest first, and the file it replaced comes back.
    std::string expected = "已把同步新建的文件移到回收站：" + to + c.relative + "\n";
    for (const std::string& folder : FoldersAbove(c.relative))
        expected += "已删除同步新建的文件夹：" + to + folder + "\n";
    expected += "已恢复被替换的原文件：" + a + "旁边.txt\n";
    EXPECT_EQ(UndoSteps(), test::SystemPath(expected));
    EXPECT_EQ(host.stepsFailed, 0);
    EXPECT_EQ(Tree(a), side1Before);
    EXPECT_EQ(Tree(b), side2Before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WideNames,
    ::testing::Values(
        WideNameCase{"Chinese names in Chinese folders", "资料/二〇二六年/报告（定稿）.txt", true,
                     false},
        WideNameCase{"the longest name, from side 2", "长名/" + test::LongestName('n'), false,
                     true},
        WideNameCase{"the longest name of Chinese characters the system takes",
                     "长名/" + test::LongestWideName("档", 'w'), true, true, true},
        WideNameCase{"a path beyond 260 characters", DeepFolders() + "末.txt", true, true},
        WideNameCase{"the longest name at the end of a path beyond 260 characters",
                     DeepFolders() + test::LongestName('n'), false, true},
        WideNameCase{"the longest name of Chinese characters at the end of a long path",
                     DeepFolders() + test::LongestWideName("档", 'w'), false, true, true}));

} // namespace
} // namespace mirvex
