// Undoing the last run: every change a real run made is reversed, newest
// first, from the run's journal; whatever changed since is left alone and
// said so.

#include "expected_log.h"
#include "held_folder.h"
#include "journal_format.h"
#include "journal_store.h"
#include "ordinary_user.h"
#include "path_parts.h"
#include "private_user_folders.h"
#include "run_command.h"
#include "run_journal.h"
#include "temp_tree.h"
#include "test_host.h"
#include "test_mounts.h"
#include "test_system.h"
#include "undo_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace mirvex {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::ReadFile;
using test::TempTree;
using test::TestHost;

void SetDate(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds = 0) {
    test::SetLastWrite(path, seconds, nanoseconds);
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
    std::error_code unresolved;
    const std::string real = fs::canonical(path, unresolved).string();
    const bool closed = path.back() == '/' || path.back() == test::Separator();
    return real + (closed ? std::string(1, test::Separator()) : "");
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
        a = test::SystemPath(root + "A/");
        b = test::SystemPath(root + "B/");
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

    // The undo's log without its start line and the lines that describe
    // the run (its start, its folders, three counts), which are kept in
    // `described`; the folders are checked here.
    std::string UndoSteps(const UndoSummary* confirmed = nullptr) {
        host.log.text.clear();
        UndoLastRun(host, confirmed);
        const std::string& text = host.log.text;
        if (text == kNothing)
            return "<nothing>";
        EXPECT_EQ(text.rfind(kStart + kRunLineStart, 0), 0u) << text;
        EXPECT_EQ(text.substr(text.size() - kEnd.size()), kEnd) << text;
        std::size_t steps = kStart.size();
        for (int line = 0; line < 6; ++line) {
            const std::size_t end = text.find('\n', steps);
            if (end == std::string::npos) {
                ADD_FAILURE() << text;
                return text;
            }
            steps = end + 1;
        }
        described = text.substr(kStart.size(), steps - kStart.size());
        EXPECT_NE(described.find("\n路径1：" + a + "\n路径2：" + b + "\n"), std::string::npos)
            << described;
        return text.substr(steps, text.size() - steps - kEnd.size());
    }

    // The one journal there is, as text; and rewritten in place.
    std::string JournalPath() const {
        const auto names = platform::JournalNames();
        EXPECT_EQ(names.size(), 1u);
        return names.empty() ? std::string() : user.Journals() + "/" + names.back();
    }
    void RewriteJournal(const std::function<std::string(std::string)>& edit) {
        const std::string path = JournalPath();
        Overwrite(path, edit(ReadFile(path)));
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
    std::string described; // the lines that describe the run undone last
};

TEST_F(Undo, AfterATwoWayRunEveryFileIsBackByteForByteAndDateForDate) {
    tree.Write("A/x", "side 1's x, newer", 1600000200, 7);
    tree.Write("B/x", "side 2's x", 1600000100, 8);
    tree.Write("A/y", "side 1's y", 1600000300, 9);
    tree.Write("B/y", "side 2's y, newer", 1600000400, 10);
    tree.Write("A/only", "only on side 1", 1600000500);
    tree.Write("A/sub/f", "in a sub-folder", 1600000600);
    tree.Write("B/bonly", "only on side 2", 1600000700);
    test::SetPermissionBits(b + "x", 0640);
    const auto before = Snapshot(root);
    Run(true);
    ASSERT_EQ(ReadFile(b + "x"), "side 1's x, newer");
    ASSERT_EQ(ReadFile(a + "y"), "side 2's y, newer");
    EXPECT_EQ(TrashedFiles(), 2u); // the two files replaced

    EXPECT_EQ(UndoSteps(),
              test::SystemPath("已把同步新建的文件移到回收站：" + a + "bonly\n" +
                               "已恢复被替换的原文件：" + a + "y\n" + "已恢复被替换的原文件：" + b +
                               "x\n" + "已把同步新建的文件移到回收站：" + b + "sub/f\n" +
                               "已删除同步新建的文件夹：" + b + "sub\n" +
                               "已把同步新建的文件移到回收站：" + b + "only\n"));
    EXPECT_EQ(Snapshot(root), before);
    EXPECT_EQ(host.stepsFailed, 0);
    EXPECT_TRUE(host.runEnabled);
    // What the run wrote is in the trash now: nothing is lost by an undo.
    EXPECT_EQ(TrashedFiles(), 5u);
}

// Folder 2 made by the run, as a new backup folder, goes with the undo
// once what was copied into it has gone to the trash.
TEST_F(Undo, AFolder2TheRunMadeIsRemovedOnceEmpty) {
    tree.Write("A/f", "f");
    b = test::SystemPath(root + "new/");
    Run();
    ASSERT_EQ(ReadFile(b + "f"), "f");
    EXPECT_EQ(UndoSteps(), test::SystemPath("已把同步新建的文件移到回收站：" + b + "f\n" +
                                            "已删除同步新建的文件夹：" + root + "new\n"));
    EXPECT_FALSE(Exists(b));
    EXPECT_EQ(host.stepsFailed, 0);
}

TEST_F(Undo, TakesTheLatestRunNotYetUndone) {
    tree.Write("A/first", "1");
    Run();
    tree.Write("A/second", "2");
    Run();
    EXPECT_EQ(UndoSteps(), test::SystemPath("已把同步新建的文件移到回收站：" + b + "second\n"));
    EXPECT_TRUE(Exists(b + "first"));
    EXPECT_EQ(UndoSteps(), test::SystemPath("已把同步新建的文件移到回收站：" + b + "first\n"));
    EXPECT_EQ(UndoSteps(), "<nothing>");
    EXPECT_EQ(host.stepsFailed, 0);
}

// What an undo would take is found without changing anything, and the
// undo's log starts with the same lines: the run's start, its two folders
// and how much of each kind is left to undo.
TEST_F(Undo, TheRunToUndoIsDescribedAndTheUndoStartsWithTheSameLines) {
    tree.Write("A/x", "new", 1600000200);
    tree.Write("B/x", "old", 1600000100);
    tree.Write("A/y", "y");
    tree.Write("A/sub/z", "z");
    tree.Write("A/sub/deeper/w", "w");
    Run();
    // A start the test knows.
    RewriteJournal([](const std::string& text) {
        return "mirvex-journal 2 1600000000" + text.substr(text.find('\n'));
    });
    const std::string journalBefore = ReadFile(JournalPath());
    const auto before = Snapshot(root);

    const RunToUndo found = LastRunToUndo();
    ASSERT_TRUE(found.summary) << found.why;
    const std::string description = "撤销这次同步，它开始于：2020-9-13 12:26:40\n路径1：" + a +
                                    "\n路径2：" + b +
                                    "\n被替换的文件：1个\n新建的文件：3个\n新建的文件夹：2个";
    EXPECT_EQ(DescribeRunToUndo(*found.summary, host.regional), description);
    EXPECT_EQ(Snapshot(root), before);
    EXPECT_EQ(ReadFile(JournalPath()), journalBefore);

    const std::string steps = UndoSteps(&*found.summary);
    EXPECT_EQ(steps.rfind("已把同步新建的文件移到回收站：", 0), 0u) << steps;
    EXPECT_EQ(described, description + "\n");
    EXPECT_EQ(host.stepsFailed, 0);
    EXPECT_FALSE(Exists(b + "sub"));
    const RunToUndo after = LastRunToUndo();
    EXPECT_FALSE(after.summary);
    EXPECT_EQ(after.why, "没有可以撤销的同步。");
}

// The user agreed to undo one run, and when the undo starts the latest is
// another: a run ended in between, or the run agreed to was undone
// elsewhere. Nothing is undone in its place, and the log says why.
TEST_F(Undo, ARunOtherThanTheOneConfirmedIsNotUndone) {
    const std::string refused =
        kStart + "撤销已取消！最近的同步已不是确认撤销的那一次，未作任何改动。\n" + kEnd;
    tree.Write("A/first", "1");
    Run();
    const auto first = LastRunToUndo().summary;
    ASSERT_TRUE(first);
    tree.Write("A/second", "2");
    Run();
    const auto bothRuns = Snapshot(root);
    host.log.text.clear();
    UndoLastRun(host, &*first);
    EXPECT_EQ(host.log.text, refused);
    EXPECT_EQ(host.stepsFailed, 1);
    EXPECT_EQ(Snapshot(root), bothRuns);

    const auto second = LastRunToUndo().summary;
    ASSERT_TRUE(second);
    EXPECT_EQ(UndoSteps(), test::SystemPath("已把同步新建的文件移到回收站：" + b + "second\n"));
    host.log.text.clear();
    UndoLastRun(host, &*second);
    EXPECT_EQ(host.log.text, refused);
    EXPECT_TRUE(Exists(b + "first"));

    // Asked again, the answer names the run that is latest now.
    const auto latest = LastRunToUndo().summary;
    ASSERT_TRUE(latest);
    EXPECT_EQ(UndoSteps(&*latest), "已把同步新建的文件移到回收站：" + b + "first\n");
}

// A journal written before runs noted their folders is undone as any
// other; the folders are said not to be noted.
TEST_F(Undo, AJournalWithoutItsFoldersIsUndoneAndSaysSo) {
    tree.Write("A/f", "f");
    Run();
    RewriteJournal([](std::string text) {
        const std::size_t line = text.find("\nfolders ") + 1;
        return text.erase(line, text.find('\n', line) + 1 - line);
    });
    ASSERT_EQ(ReadFile(JournalPath()).find("folders"), std::string::npos);
    const RunToUndo found = LastRunToUndo();
    ASSERT_TRUE(found.summary) << found.why;
    EXPECT_FALSE(found.summary->folders);
    host.log.text.clear();
    UndoLastRun(host, &*found.summary);
    EXPECT_NE(
        host.log.text.find("\n路径1：（未记录）\n路径2：（未记录）\n被替换的文件：0个\n"
                           "新建的文件：1个\n新建的文件夹：0个\n已把同步新建的文件移到回收站：" +
                           b + "f\n"),
        std::string::npos)
        << host.log.text;
    EXPECT_FALSE(Exists(b + "f"));
    EXPECT_EQ(host.stepsFailed, 0);
}

// The journal names the two folders the run worked on: a file named in
// folder scope means its folder, and a relative path is taken from the
// current folder; in file scope, the two files.
TEST_F(Undo, TheJournalNamesTheRunsTwoFolders) {
    struct Case {
        RunScope scope;
        std::string path1, path2;
        journal::RunFolders noted;
    };
    tree.Write("A/x", "x");
    const std::vector<Case> cases = {
        {RunScope::Folders, a + "x", b, {a, b}},
        {RunScope::Folders, "A", "B" + std::string(1, test::Separator()), {a, b}},
        {RunScope::FilePair, a + "x", b + "x", {a + "x", b + "x"}},
    };
    const fs::path working = fs::current_path();
    fs::current_path(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path1);
        TestHost run;
        run.runScope = c.scope;
        run.path1 = c.path1;
        run.path2 = c.path2;
        run.twoWay = false;
        RunCommand(run);
        ASSERT_TRUE(Exists(b + "x")) << run.log.text;
        const auto summary = LastRunToUndo().summary;
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->folders, c.noted);
        UndoLastRun(host);
        ASSERT_FALSE(Exists(b + "x")) << host.log.text;
    }
    fs::current_path(working);
}

// A dry run keeps no journal at any moment and changes nothing, even when
// its host would allow changes once it has begun: no journal would note
// them.
TEST_F(Undo, ADryRunKeepsNoJournalAndChangesNothing) {
    tree.Write("A/x", "newer", 1600000200);
    tree.Write("B/x", "older", 1600000100);
    tree.Write("A/sub/f", "f");
    const auto before = Snapshot(root);
    struct ChangingMind : TestHost {
        int reads = 0;
        bool ChangesAllowed() override { return ++reads > 1; }
    } run;
    run.path1 = a;
    run.path2 = b;
    run.comparisonMethod = ComparisonMethod::ByDate;
    std::size_t journalsSeen = 0;
    run.onYield = [&](TestHost&, int) { journalsSeen += platform::JournalNames().size(); };
    RunCommand(run);
    EXPECT_EQ(Snapshot(root), before);
    EXPECT_EQ(journalsSeen, 0u);
    EXPECT_GT(run.yields, 0);
    EXPECT_TRUE(platform::JournalNames().empty());
    EXPECT_EQ(run.copiesDone + run.copiesFailed + run.stepsFailed, 0) << run.log.text;
    EXPECT_EQ(run.log.text.rfind(test::StartLine(), 0), 0u);
    EXPECT_EQ(run.log.text.substr(run.log.text.size() - test::ClosingLine().size()),
              test::ClosingLine());
}

TEST_F(Undo, NamesAreShownAsTheLogShowsEveryName) {
    MIRVEX_SKIP_WITHOUT(AnyNameBytes);
    tree.Write("A/two\nlines\xff", "x");
    Run();
    EXPECT_EQ(UndoSteps(),
              test::SystemPath("已把同步新建的文件移到回收站：" + b + "two\\x0Alines\\xFF\n"));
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
    EXPECT_EQ(UndoSteps(), test::SystemPath("同步时原文件已直接删除，无法恢复：" + b + "x\n"));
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
    try {
        c.since(path, RealPath(user.Trash()) + "/files/");
    } catch (const test::Unavailable& unavailable) {
        GTEST_SKIP() << unavailable.why;
    }
    EXPECT_EQ(UndoSteps(), test::SystemPath(c.line + path + "\n"));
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
        LeftAloneCase{"OldFileTakenOutOfTheTrash", Replaced,
                      [](const std::string&, const std::string& trash) { fs::remove(trash + "x"); },
                      "回收站里已没有原文件，保持不变：", Holds("new")},
        // The trash emptied, then another file of the same size trashed
        // under the same name (the file system may even give it the same
        // file number).
        LeftAloneCase{"ANameReusedInTheTrash", Replaced,
                      [](const std::string&, const std::string& trash) {
                          fs::remove(trash + "x");
                          Overwrite(trash + "x", "odd");
                      },
                      "回收站里的同名文件不是原文件，保持不变：", Holds("new")},
        // The old file moved out of the trash, and a link to it put where it
        // was kept: a link is never taken for the file, nor put back.
        LeftAloneCase{"ALinkWhereTheKeptFileWas", Replaced,
                      [](const std::string& p, const std::string& trash) {
                          test::Require(test::Need::SymbolicLinks);
                          fs::rename(trash + "x", p + ".old");
                          test::MakeSymbolicLink(p + ".old", trash + "x");
                      },
                      "回收站里已没有原文件，保持不变：",
                      [](const std::string& p) {
                          return fs::is_regular_file(fs::symlink_status(p)) && ReadFile(p) == "new";
                      }},
        // The synced folder moved away and a look-alike put in its place,
        // holding a file of the size and date the run wrote.
        LeftAloneCase{"AFolderSwappedForALookAlike", Replaced,
                      [](const std::string& p, const std::string&) {
                          const std::string folder = FolderPart(p);
                          const std::string named = folder.substr(0, folder.size() - 1);
                          fs::rename(named, named + "-moved");
                          fs::create_directory(named);
                          Overwrite(p, "new");
                          SetDate(p, 1600000200);
                      },
                      "所在文件夹已被移动或替换，保持不变：", Holds("new")},
        LeftAloneCase{"CreatedFileEditedSince", Created,
                      [](const std::string& p, const std::string&) { Overwrite(p, "mine"); },
                      "同步后又有改动，保持不变：", Holds("mine")},
        LeftAloneCase{"CreatedFileReplacedByAFolder", Created,
                      [](const std::string& p, const std::string&) {
                          fs::remove(p);
                          fs::create_directory(p);
                      },
                      "同步后又有改动，保持不变：",
                      [](const std::string& p) { return fs::is_directory(p); }},
        LeftAloneCase{"CreatedFolderNoLongerEmpty", CreatedFolder,
                      [](const std::string& p, const std::string&) { Overwrite(p + "/u", "u"); },
                      "文件夹里已有其他内容，保持不变：",
                      [](const std::string& p) { return Exists(p + "/u"); }},
        LeftAloneCase{"CreatedFolderReplacedByAFile", CreatedFolder,
                      [](const std::string& p, const std::string&) {
                          fs::remove(p);
                          Overwrite(p, "file");
                      },
                      "同步后又有改动，保持不变：", Holds("file")},
        LeftAloneCase{"CreatedFolderGone", CreatedFolder,
                      [](const std::string& p, const std::string&) { fs::remove(p); },
                      "同步后已不在原处，保持不变：", IsGone},
        // A folder on the way swapped for a link: nothing is done through it.
        LeftAloneCase{"FolderOnTheWayNowALink", CreatedBelowAFolder,
                      [](const std::string& p, const std::string&) {
                          const std::string sub = FolderPart(p);
                          const std::string named = sub.substr(0, sub.size() - 1);
                          test::Require(test::Need::SymbolicLinks);
                          fs::rename(named, named + "-moved");
                          test::MakeSymbolicLink(named + "-moved", named);
                      },
                      "同步后已不在原处，保持不变：", Holds("new")}),
    CaseName);

// A replaced file is taken back only from a trash of the user's: a line
// that says the old file was kept in a folder elsewhere, laid out like a
// trash (files/ and a record in info/), moves nothing out of it.
TEST_F(Undo, AKeptFileIsTakenBackOnlyFromTheUsersTrash) {
    Replaced(tree);
    Run();
    tree.Write("outside/Trash/files/x", "planted");
    tree.Write("outside/Trash/info/x.trashinfo", "[Trash Info]\nPath=x\n");
    const std::string planted = test::SystemPath(root + "outside/Trash/files/x");
    const auto contents = journal::ParseJournal(ReadFile(JournalPath()));
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->changes.size(), 1u);
    const journal::Change noted = contents->changes[0];
    journal::Change forged = noted;
    forged.kept.text = planted;
    const auto plantedFile =
        platform::InspectEntry(platform::OpenFolderWithoutLinks(FolderPart(planted)), "x");
    ASSERT_TRUE(plantedFile);
    forged.old = plantedFile->identity;
    RewriteJournal([&](std::string text) {
        const std::string line = journal::ChangeLine(noted);
        const std::size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? text
                                       : text.replace(at, line.size(), journal::ChangeLine(forged));
    });
    const std::string steps = UndoSteps();
    EXPECT_EQ(steps.rfind(test::SystemPath("撤销失败！无法恢复原文件：" + b + "x（"), 0), 0u)
        << steps;
    EXPECT_EQ(host.stepsFailed, 1);
    EXPECT_EQ(ReadFile(b + "x"), "new");
    EXPECT_EQ(ReadFile(planted), "planted");
}

// A file made anew under a file number given again (ext4 hands a freed
// number to the next file), with the size and date of the run's file:
// only its birth time tells it apart. The reuse is shown by a journal
// whose identity differs from the file's in its birth time alone.
struct LookAlikeCase {
    const char* name;
    std::function<std::string(const TempTree&)> before; // gives the path changed, below B/
    bool oldFile; // the replaced file in the trash is the look-alike, not what the run wrote
    const char* line;
    const char* stands; // what the path holds after the undo
};

void PrintTo(const LookAlikeCase& row, std::ostream* out) {
    *out << row.name;
}

class LookAlike : public Undo, public ::testing::WithParamInterface<LookAlikeCase> {};

TEST_P(LookAlike, IsToldApartByItsBirthTime) {
    const LookAlikeCase& c = GetParam();
    const std::string path = b + c.before(tree);
    Run();
    const auto contents = journal::ParseJournal(ReadFile(JournalPath()));
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->changes.size(), 1u);
    const journal::Change noted = contents->changes[0];
    journal::Change reused = noted;
    auto& born = (c.oldFile ? reused.old : reused.written).born;
    if (!born)
        GTEST_SKIP() << "the file system keeps no birth times";
    born->seconds -= 1;
    RewriteJournal([&](std::string text) {
        const std::string line = journal::ChangeLine(noted);
        const std::size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? text
                                       : text.replace(at, line.size(), journal::ChangeLine(reused));
    });
    const std::size_t trashed = TrashedFiles();
    EXPECT_EQ(UndoSteps(), test::SystemPath(c.line + path + "\n"));
    EXPECT_EQ(ReadFile(path), c.stands);
    EXPECT_EQ(TrashedFiles(), trashed);
    EXPECT_EQ(host.stepsFailed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LookAlike,
    ::testing::Values(
        LookAlikeCase{"CreatedFile", Created, false, "同步后又有改动，保持不变：", "new"},
        LookAlikeCase{"ReplacingFile", Replaced, false, "同步后又有改动，保持不变：", "new"},
        LookAlikeCase{"KeptOldFile", Replaced, true, "回收站里的同名文件不是原文件，保持不变：",
                      "new"}),
    [](const ::testing::TestParamInfo<LookAlikeCase>& row) { return std::string(row.param.name); });

// A journal that names a folder by ".." (written by hand, or spoilt) could
// lead the undo out of a folder moved since: such a path is not followed.
TEST_F(Undo, APathThatClimbsByDotDotIsNotFollowed) {
    Created(tree);
    Run();
    tree.MakeFolder("B/sub");
    const std::string climbing = test::SystemPath(b + "sub/../f");
    RewriteJournal([&](std::string text) {
        const std::string noted = journal::EncodedField(b + "f") + " ";
        const std::size_t at = text.find(noted);
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos
                   ? text
                   : text.replace(at, noted.size(), journal::EncodedField(climbing) + " ");
    });
    EXPECT_EQ(UndoSteps(), test::SystemPath("同步后已不在原处，保持不变：" + climbing + "\n"));
    EXPECT_EQ(ReadFile(b + "f"), "new");
    EXPECT_EQ(TrashedFiles(), 0u);
    EXPECT_EQ(host.stepsFailed, 0);
}

// Lines added to a journal by hand may name files and folders anywhere,
// with the very identities they have: undo refuses every change that does
// not lie in the run's two folders, however the path gets there, counts
// each as a failure, and still undoes the run's own changes.
struct OutsideCase {
    const char* name;
    const char* plantedIn; // the folder beside A and B that holds the planted entries
    // The path a planted line names for the entry `name` of that folder.
    std::function<std::string(const std::string& root, const std::string& b,
                              const std::string& name)>
        noted;
};

void PrintTo(const OutsideCase& row, std::ostream* out) {
    *out << row.name;
}

class Outside : public Undo, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(Outside, AChangeOutsideTheRunsFoldersIsRefused) {
    const OutsideCase& c = GetParam();
    const std::string planted = root + c.plantedIn + "/";
    tree.Write(std::string(c.plantedIn) + "/thesis.odt", "thesis");
    tree.MakeFolder(std::string(c.plantedIn) + "/empty");
    tree.Write("A/f", "f");
    Run();
    std::string file, folder;
    try {
        file = test::SystemPath(c.noted(root, b, "thesis.odt"));
        folder = test::SystemPath(c.noted(root, b, "empty"));
    } catch (const test::Unavailable& unavailable) {
        GTEST_SKIP() << unavailable.why;
    }
    const platform::FolderHandle held = platform::OpenFolderWithoutLinks(planted);
    const auto heldId = platform::IdentityOf(held);
    const auto thesis = platform::InspectEntry(held, "thesis.odt");
    const auto empty = platform::InspectEntry(held, "empty");
    ASSERT_TRUE(heldId && thesis && empty);
    journal::Change createdFile;
    createdFile.kind = journal::ChangeKind::CreatedFile;
    createdFile.path = file;
    createdFile.folder = *heldId;
    createdFile.written = thesis->identity;
    journal::Change createdFolder;
    createdFolder.kind = journal::ChangeKind::CreatedFolder;
    createdFolder.path = folder;
    createdFolder.folder = *heldId;
    RewriteJournal([&](std::string text) {
        return text + journal::ChangeLine(createdFile) + journal::ChangeLine(createdFolder) +
               journal::FolderMadeLine(2, empty->Folder());
    });

    const std::string refused = "撤销失败！不在这次同步的两个文件夹内，未作改动：";
    const std::string steps = refused + folder + "\n" + refused + file + "\n" +
                              test::SystemPath("已把同步新建的文件移到回收站：" + b + "f\n");
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(host.stepsFailed, 2);
    EXPECT_EQ(ReadFile(planted + "thesis.odt"), "thesis");
    EXPECT_TRUE(fs::is_directory(planted + "empty"));
    EXPECT_FALSE(Exists(b + "f"));
    // Not undone: the next undo refuses them again.
    EXPECT_EQ(UndoSteps(), refused + folder + "\n" + refused + file + "\n");
    EXPECT_EQ(host.stepsFailed, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Outside,
    ::testing::Values(OutsideCase{"AnotherFolder", "outside",
                                  [](const std::string& root, const std::string&,
                                     const std::string& name) { return root + "outside/" + name; }},
                      // "B2" starts with "B", as text.
                      OutsideCase{"ASiblingWhoseNameStartsTheSame", "B2",
                                  [](const std::string& root, const std::string&,
                                     const std::string& name) { return root + "B2/" + name; }},
                      OutsideCase{"OutByDotDot", "outside",
                                  [](const std::string&, const std::string& b,
                                     const std::string& name) { return b + "../outside/" + name; }},
                      OutsideCase{"OutThroughALink", "outside",
                                  [](const std::string& root, const std::string& b,
                                     const std::string& name) {
                                      test::Require(test::Need::SymbolicLinks);
                                      if (!Exists(b + "link"))
                                          test::MakeSymbolicLink(root + "outside", b + "link");
                                      return b + "link/" + name;
                                  }}),
    [](const ::testing::TestParamInfo<OutsideCase>& row) { return std::string(row.param.name); });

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
    MIRVEX_SKIP_WITHOUT(ChildProcesses);
    const auto ended = test::RunInChild([&] {
        TestHost run;
        run.path1 = a;
        run.path2 = b;
        run.comparisonMethod = ComparisonMethod::ByDate;
        run.onYield = [](TestHost&, int yield) {
            if (yield == 12)
                test::RaiseSignal(test::Signal::Kill); // no clean end of any kind
        };
        RunCommand(run);
    });
    ASSERT_TRUE(ended);
    ASSERT_FALSE(ended->exited);
    ASSERT_NE(Snapshot(root), before);
    ASSERT_FALSE(Exists(a + "z")); // the run did not get that far

    UndoSteps();
    EXPECT_EQ(host.stepsFailed, 0) << host.log.text;
    EXPECT_EQ(Snapshot(root), before);
}

// From its first instant, before its first change, a run in progress is
// what an undo would take: it says so and leaves the run before alone.
TEST_F(Undo, ARunStillGoingIsNotUndone) {
    tree.Write("A/earlier", "0");
    Run();
    tree.Write("A/1", "1");
    tree.Write("A/2", "2");
    std::vector<std::string> undoTexts;
    TestHost run;
    run.path1 = a;
    run.path2 = b;
    run.twoWay = false;
    run.copiesPerFlush = 1; // the first change is looked for while the run goes on
    run.onYield = [&](TestHost&, int yield) {
        if (yield != 1 && !Exists(b + "1"))
            return;
        if (undoTexts.size() < 2) { // at the first entry (".") and after the first change
            const RunToUndo found = LastRunToUndo();
            EXPECT_FALSE(found.summary);
            EXPECT_EQ(found.why, "上次同步还在进行或正在被撤销，现在不能撤销。");
            TestHost other;
            UndoLastRun(other);
            undoTexts.push_back(other.log.text);
            EXPECT_EQ(other.stepsFailed, 1);
        }
    };
    RunCommand(run);
    const std::string busy = kStart + "上次同步还在进行或正在被撤销，现在不能撤销。\n" + kEnd;
    EXPECT_EQ(undoTexts, (std::vector<std::string>{busy, busy}));
    EXPECT_EQ(ReadFile(b + "earlier"), "0");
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
    EXPECT_EQ(UndoSteps(), test::SystemPath("已把同步新建的文件移到回收站：" + b +
                                            "2\n已把同步新建的文件移到回收站：" + b + "1\n"));
    // What is left to undo, when the undo goes on.
    EXPECT_NE(described.find("\n新建的文件：2个\n"), std::string::npos) << described;
    EXPECT_EQ(host.stepsFailed, 0);
}

TEST_F(Undo, AStepThatFailsCountsAndIsTriedAgainByTheNextUndo) {
    test::TmpfsMount mount(tree.MakeFolder("B"));
    if (!mount.Mounted())
        GTEST_SKIP() << mount.WhyNot();
    tree.Write("A/f", "new");
    Run();
    // No trash can be made on that file system now.
    const std::string blocker = b + ".Trash-" + std::to_string(test::UserId());
    Overwrite(blocker, "");
    const std::string steps = UndoSteps();
    EXPECT_EQ(steps.rfind("撤销失败！无法把文件移到回收站：" + b + "f（", 0), 0u) << steps;
    EXPECT_EQ(host.stepsFailed, 1);
    EXPECT_EQ(ReadFile(b + "f"), "new");

    fs::remove(blocker);
    EXPECT_EQ(UndoSteps(), test::SystemPath("已把同步新建的文件移到回收站：" + b + "f\n"));
    EXPECT_FALSE(Exists(b + "f"));
    EXPECT_EQ(ReadFile(blocker + "/files/f"), "new");
}

// What undo relies on must be the user's own. Another user's journal, or a
// trash folder of theirs, is not acted on: the undo says why, counts a
// failure and changes nothing. (As the superuser the "other user" is an
// ordinary one; folders of the user's own open to others are refused for
// journals and closed for a trash.)
struct TrustCase {
    const char* name;
    bool needsSuperuser;
    // Spoils the trust after a run that replaced B/x; gives the path the
    // failure names.
    std::function<std::string(const test::PrivateUserFolders&, const std::string& journal)> spoil;
    const char* line;
    const char* reason;
};

void PrintTo(const TrustCase& row, std::ostream* out) {
    *out << row.name;
}

class NotTrusted : public Undo, public ::testing::WithParamInterface<TrustCase> {};

TEST_P(NotTrusted, NothingIsDoneAndTheReasonIsSaid) {
    const TrustCase& c = GetParam();
    if (c.needsSuperuser && !test::IsSuperuser())
        GTEST_SKIP() << "needs the superuser, to give a folder to another user";
    Replaced(tree);
    Run();
    const auto journals = platform::JournalNames();
    ASSERT_EQ(journals.size(), 1u);
    std::string named;
    try {
        named = c.spoil(user, user.Journals() + "/" + journals[0]);
    } catch (const test::Unavailable& unavailable) {
        GTEST_SKIP() << unavailable.why;
    }
    const auto before = Snapshot(root);
    host.log.text.clear();
    UndoLastRun(host);
    EXPECT_NE(host.log.text.find(std::string(c.line) + named + "（" + c.reason + "）\n"),
              std::string::npos)
        << host.log.text;
    EXPECT_EQ(host.stepsFailed, 1);
    EXPECT_EQ(Snapshot(root), before);
    EXPECT_EQ(ReadFile(b + "x"), "new");
}

std::string Chown(const std::string& path) {
    EXPECT_TRUE(test::GiveToUser(path, test::kOrdinaryUser, test::kOrdinaryUser));
    return path;
}

std::string Chmod(const std::string& path, unsigned mode) {
    test::Require(test::Need::PermissionBits);
    EXPECT_TRUE(test::SetPermissionBits(path, mode));
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotTrusted,
    ::testing::Values(
        TrustCase{"StateFolderOpenToOthers", false,
                  [](const test::PrivateUserFolders& u, const std::string&) {
                      return Chmod(u.Journals(), 0777);
                  },
                  "撤销失败！同步记录不可信，未作任何改动：", "其他用户可以写入同步记录文件夹"},
        TrustCase{"JournalOpenToOthers", false,
                  [](const test::PrivateUserFolders&, const std::string& journal) {
                      return Chmod(journal, 0622);
                  },
                  "撤销失败！同步记录不可信，未作任何改动：", "其他用户可以写入同步记录"},
        TrustCase{"StateFolderOfAnotherUser", true,
                  [](const test::PrivateUserFolders& u, const std::string&) {
                      return Chown(u.Journals());
                  },
                  "撤销失败！同步记录不可信，未作任何改动：", "同步记录文件夹属于其他用户"},
        TrustCase{"JournalOfAnotherUser", true,
                  [](const test::PrivateUserFolders&, const std::string& journal) {
                      return Chown(journal);
                  },
                  "撤销失败！同步记录不可信，未作任何改动：", "同步记录属于其他用户"},
        // Another user made the trash again after it was removed, and put
        // in a file where the journal says the old one went.
        TrustCase{"TrashOfAnotherUser", true,
                  [](const test::PrivateUserFolders& u, const std::string&) {
                      Chown(u.Trash() + "/files");
                      Chown(u.Trash());
                      return RealPath(u.Trash()) + "/files/x";
                  },
                  "撤销失败！回收站文件夹不可信：", "回收站文件夹属于其他用户"}),
    [](const ::testing::TestParamInfo<TrustCase>& row) { return std::string(row.param.name); });

// A run that cannot note its changes first makes none, and says so for
// each: the next undo can never pass over a change it did not note.
TEST_F(Undo, ARunWhoseJournalCannotBeWrittenChangesNothing) {
    Replaced(tree);
    tree.Write("A/sub/f", "f");
    test::SetPermissionBits(user.Journals(), 0700);
    Overwrite(user.Home() + "/blocked", "");
    test::SetEnvironment(test::JournalsVariable(), user.Home() + "/blocked");
    const auto before = Snapshot(root);
    TestHost run;
    run.path1 = a;
    run.path2 = b;
    run.twoWay = false;
    run.comparisonMethod = ComparisonMethod::ByDate;
    RunCommand(run);
    EXPECT_EQ(Snapshot(root), before);
    const std::string& log = run.log.text;
    const std::string notAFolder = test::ErrorText(test::SystemError::NotAFolder);
    // Where the trash lies in the journals' folder (on Windows), the
    // replace is refused there first, before its note.
    const bool trashBelowJournals = user.Trash().rfind(user.Journals(), 0) == 0;
    EXPECT_NE(log.find(std::string(trashBelowJournals ? "文件同步失败！无法把原文件移到回收站（"
                                                      : "文件同步失败！无法写入同步记录（") +
                       notAFolder + "）\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("文件夹创建失败！" + test::SystemPath(b + "sub/") + "（无法写入同步记录：" +
                       notAFolder + "）\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(run.copiesFailed, 1); // x
    EXPECT_EQ(run.stepsFailed, 1);  // sub/, which stands for sub/f too
}

// Where a kill leaves a replace, undo finds out from the identities noted
// and puts the old file back, or sees it still in place.
enum class KillPoint { BeforeTheNote, AfterTheNote, AfterTheChange };

struct KillCase {
    const char* name;
    KillPoint point;
    // What the rest of the replace did before the kill, done here by hand
    // with the journal's own record of where the old file was to go.
    std::function<void(const std::string& path, const std::string& keptAt)> then;
    const char* line; // the undo's step for B/x; empty: nothing to undo
};

class KilledReplace : public Undo, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledReplace, IsUndoneAsFarAsItGot) {
    const KillCase& c = GetParam();
    Replaced(tree);
    MIRVEX_SKIP_WITHOUT(ChildProcesses);
    const auto ended = test::RunInChild([&] {
        RunJournal journal(1600000000, {a, b});
        const platform::FolderHandle to = platform::OpenNamedFolder(b);
        const platform::FolderHandle from = platform::OpenNamedFolder(a);
        std::optional<std::size_t> index;
        const auto noteFirst = [&](const platform::PlannedCopy& planned) -> platform::Noted {
            if (c.point == KillPoint::BeforeTheNote)
                test::RaiseSignal(test::Signal::Kill);
            std::string detail;
            index = journal.NoteCopy(to, "x", planned, detail);
            if (c.point == KillPoint::AfterTheNote)
                test::RaiseSignal(test::Signal::Kill);
            if (!index)
                return platform::Failure<platform::CopyFailure>{platform::CopyFailure::NotNoted,
                                                                detail};
            return platform::Success{};
        };
        platform::CopyReplacing(to, "x", from, "x", platform::ReplacedFiles::Trash, noteFirst);
        test::RaiseSignal(test::Signal::Kill); // after the change, before it is said made
    });
    ASSERT_TRUE(ended);
    ASSERT_FALSE(ended->exited);
    const auto journals = platform::JournalNames();
    ASSERT_EQ(journals.size(), 1u);
    const auto contents = journal::ParseJournal(ReadFile(user.Journals() + "/" + journals[0]));
    ASSERT_TRUE(contents);
    if (c.then) {
        ASSERT_EQ(contents->changes.size(), 1u);
        c.then(b + "x", contents->changes[0].kept.text);
    }

    const std::string steps = UndoSteps();
    EXPECT_EQ(steps, *c.line ? std::string(c.line) + b + "x\n" : "<nothing>");
    EXPECT_EQ(host.stepsFailed, 0);
    EXPECT_EQ(ReadFile(b + "x"), "old");
    EXPECT_EQ(test::LastWriteNs(b + "x"), 1600000100LL * 1000000000);
    EXPECT_EQ(TrashedFiles(), c.point == KillPoint::AfterTheChange ? 1u : 0u); // what the run wrote
}

INSTANTIATE_TEST_SUITE_P(
    Table, KilledReplace,
    ::testing::Values(
        KillCase{"BeforeTheNote", KillPoint::BeforeTheNote, nullptr, ""},
        KillCase{"AfterTheNote", KillPoint::AfterTheNote, nullptr, "原文件仍在原处，无需恢复："},
        // The old file got its second name in the trash; the new one had not
        // yet taken its place.
        KillCase{"AfterTheOldFileWasLinked", KillPoint::AfterTheNote,
                 [](const std::string& path, const std::string& keptAt) {
                     ASSERT_TRUE(test::MakeHardLink(path, keptAt));
                 },
                 "原文件仍在原处，无需恢复："},
        // Where links are refused the old file moves in, and its name is
        // free until the new one takes it.
        KillCase{"AfterTheOldFileWasMovedIn", KillPoint::AfterTheNote,
                 [](const std::string& path, const std::string& keptAt) {
                     ASSERT_NO_THROW(fs::rename(path, keptAt));
                 },
                 "已恢复被替换的原文件："},
        KillCase{"AfterTheChange", KillPoint::AfterTheChange, nullptr, "已恢复被替换的原文件："}),
    [](const ::testing::TestParamInfo<KillCase>& row) { return std::string(row.param.name); });

// Where a kill leaves a folder the run was making, undo removes it, empty,
// once it finds it under the name its journal gave it before it was made;
// a folder that its journal does not prove the run's stays. Each row
// writes the journal, and makes the folder, as the run does up to the kill.
enum class FolderKill { AfterTheNote, MadeUnderItsTemporaryName, NotedAsMade, GivenItsName };

struct FolderKillCase {
    const char* name;
    FolderKill point;
    bool oldForm;     // a journal of a run that made folders in place, without a temporary name
    bool othersToo;   // someone else then made a folder of that name
    const char* line; // the undo's step, before the path; "" for none
    bool temporary;   // the step names the temporary folder
};

void PrintTo(const FolderKillCase& row, std::ostream* out) {
    *out << row.name;
}

class KilledFolder : public Undo, public ::testing::WithParamInterface<FolderKillCase> {};

TEST_P(KilledFolder, IsRemovedOnlyWhereItsJournalProvesItTheRuns) {
    const FolderKillCase& c = GetParam();
    MIRVEX_SKIP_WITHOUT(ChildProcesses);
    const auto ended = test::RunInChild([&] {
        RunJournal journal(1600000000, {a, b});
        const platform::FolderHandle parent = platform::OpenNamedFolder(b);
        std::string detail;
        const auto index = journal.NoteFolder(parent, "d", detail);
        std::string madeAs = index ? journal.TemporaryFolderName(*index) : std::string();
        if (c.oldForm)
            madeAs = "d"; // made in place
        if (index && c.point >= FolderKill::MadeUnderItsTemporaryName)
            (void)platform::CreateSubfolder(parent, madeAs);
        const auto made = platform::InspectEntry(parent, madeAs);
        if (made && c.point >= FolderKill::NotedAsMade)
            journal.FolderMade(*index, made->Folder());
        if (made && c.point >= FolderKill::GivenItsName)
            (void)platform::RenameFolderWithoutReplacing(parent, madeAs, made->Folder(), "d");
        test::RaiseSignal(test::Signal::Kill);
    });
    ASSERT_TRUE(ended);
    ASSERT_FALSE(ended->exited);
    if (c.oldForm) {
        RewriteJournal([](std::string text) {
            const std::size_t line = text.find("create-folder ");
            const std::size_t end = text.find('\n', line);
            return text.erase(text.rfind(' ', end), end - text.rfind(' ', end));
        });
    }
    const auto contents = journal::ParseJournal(ReadFile(JournalPath()));
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->changes.size(), 1u);
    const std::string madeAs = contents->changes[0].madeAs;
    ASSERT_EQ(madeAs.empty(), c.oldForm);
    if (c.othersToo)
        tree.MakeFolder("B/d");

    const std::string path = test::SystemPath(b + (c.temporary ? madeAs : "d"));
    EXPECT_EQ(UndoSteps(), *c.line ? std::string(c.line) + path + "\n" : "<nothing>");
    EXPECT_EQ(host.stepsFailed, 0);
    EXPECT_EQ(Exists(b + "d"), c.othersToo || c.oldForm);
    if (!madeAs.empty()) {
        EXPECT_FALSE(Exists(b + madeAs));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KilledFolder,
    ::testing::Values(FolderKillCase{"AfterTheNote", FolderKill::AfterTheNote, false, false,
                                     "同步后已不在原处，保持不变：", false},
                      FolderKillCase{"MadeUnderItsTemporaryName",
                                     FolderKill::MadeUnderItsTemporaryName, false, false,
                                     "已删除同步新建的文件夹：", true},
                      FolderKillCase{"NotedAsMade", FolderKill::NotedAsMade, false, false,
                                     "已删除同步新建的文件夹：", true},
                      FolderKillCase{"GivenItsName", FolderKill::GivenItsName, false, false,
                                     "已删除同步新建的文件夹：", false},
                      // Someone's own folder of the same name is never the run's.
                      FolderKillCase{"NotedAsMadeThenAnotherTookTheName", FolderKill::NotedAsMade,
                                     false, true, "已删除同步新建的文件夹：", true},
                      FolderKillCase{"AfterTheNoteThenAnotherTookTheName", FolderKill::AfterTheNote,
                                     false, true, "无法确认是这次同步新建的，保持不变：", false},
                      // An earlier run made its folder in place, killed before the proof.
                      FolderKillCase{"MadeInPlaceUnproven", FolderKill::MadeUnderItsTemporaryName,
                                     true, false, "无法确认是这次同步新建的，保持不变：", false}),
    [](const ::testing::TestParamInfo<FolderKillCase>& row) {
        return std::string(row.param.name);
    });

// The temporary name a folder line gives is one of the program's own: a
// line that names one of the user's folders there removes nothing.
TEST_F(Undo, AFolderLineNamingAUsersFolderAsTemporaryRemovesNothing) {
    CreatedFolder(tree);
    Run();
    tree.MakeFolder("B/keep");
    RewriteJournal([](std::string text) {
        const std::size_t made = text.find("\nfolder-made ") + 1;
        text.erase(made, text.find('\n', made) + 1 - made);
        const std::size_t line = text.find("create-folder ");
        const std::size_t end = text.find('\n', line);
        const std::size_t field = text.rfind(' ', end) + 1;
        return text.replace(field, end - field, "keep");
    });
    EXPECT_EQ(UndoSteps(), test::SystemPath("无法确认是这次同步新建的，保持不变：" + b + "d\n"));
    EXPECT_TRUE(fs::is_directory(b + "keep"));
    EXPECT_TRUE(fs::is_directory(b + "d"));
}

// The folder `depth` levels of `name` below `top`, made where missing, one
// level at a time: no path used is too long.
test::HeldTestFolder DeepFolder(const std::string& top, const std::string& name, int depth) {
    test::HeldTestFolder folder(top);
    for (int level = 0; level < depth && folder.Valid(); ++level)
        folder = folder.Sub(name, true);
    return folder;
}

// Keeping a replaced file, noting it and undoing it work beyond the longest
// path the system takes in one call.
TEST_F(Undo, AReplaceDeeperThanTheLongestPathIsKeptAndUndone) {
    MIRVEX_SKIP_WITHOUT(DeeperThanLongestPath);
    const std::string name(120, 'd');
    const int depth = 40; // 40 levels of 121 bytes: beyond PATH_MAX (4096)
    const test::HeldTestFolder deepA = DeepFolder(a, name, depth);
    const test::HeldTestFolder deepB = DeepFolder(b, name, depth);
    ASSERT_TRUE(deepA.Valid());
    ASSERT_TRUE(deepB.Valid());
    ASSERT_TRUE(deepA.Write("z", "new", 1600000200));
    ASSERT_TRUE(deepB.Write("z", "old", 1600000100));
    Run();
    EXPECT_EQ(deepB.Read("z"), "new");
    EXPECT_EQ(TrashedFiles(), 1u);

    const std::string steps = UndoSteps();
    EXPECT_EQ(steps.rfind("已恢复被替换的原文件：" + b + name + "/", 0), 0u)
        << steps.substr(0, 200);
    EXPECT_EQ(host.stepsFailed, 0) << steps.substr(0, 300);
    EXPECT_EQ(deepB.Read("z"), "old");
    EXPECT_EQ(TrashedFiles(), 1u); // now what the run wrote
}

} // namespace
} // namespace mirvex
