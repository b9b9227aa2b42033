/*
 * Checks where the window's dialogs open and what its browse, save, help and web commands do with
 * the answers. The first tests call the path functions directly on a small real tree. The rest set
 * up a FakeWindow (the path boxes, the next dialog's choice, the answers to questions), call one
 * of the controller's click methods, and then read what the window recorded and what stands on
 * disk. A choice put in `toChoose` serves one dialog only: the next dialog counts as cancelled
 * unless it is set again.
 */
#include "fake_window.h"
#include "text_encoding.h"

#include "dialog_start.h"
#include "path_parts.h"
#include "path_shortcuts.h"
#include "private_user_folders.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace mirvex::test {
namespace {

using frontend::DialogStart;
using frontend::PathBox;
using frontend::PathDialog;

// A tree with a folder A holding a file f and a sub-folder sub; every path
// below is the tree's, written with '/'.
class DialogStarts : public ::testing::Test {
protected:
    DialogStarts() {
        tree.Write("A/f", "x");
        tree.MakeFolder("A/sub");
    }
    // A folder's path as a dialog is opened at: no closing separator.
    std::string Folder(const std::string& relative) const {
        return WithoutClosingSeparators(tree.Path(relative));
    }

    TempTree tree;
};

// `typed` and `folder` are relative to the tree, while `name` is compared as it stands; an empty
// `name` means the dialog proposes no file name.
struct FileStartCase {
    const char* typed;
    const char* folder;
    const char* name;
};

// Takes WithParamInterface rather than TestWithParam because DialogStarts already derives from
// ::testing::Test, and a second Test base would be ambiguous.
class FileDialogStarts : public DialogStarts,
                         public ::testing::WithParamInterface<FileStartCase> {};

// A name survives only when the folder directly above it exists. "A/new.txt" gives folder A and
// name "new.txt", but for "A/x/y/z.txt" the search climbs past the absent y and x to A, and the
// name is dropped.
TEST_P(FileDialogStarts, OpenWhereTheTypedPathLeads) {
    const DialogStart start = frontend::FileDialogStart(tree.Path(GetParam().typed));
    EXPECT_EQ(start.folder, Folder(GetParam().folder));
    EXPECT_EQ(start.name, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileDialogStarts,
    ::testing::Values(FileStartCase{"A/f", "A", "f"},             // an existing file
                      FileStartCase{"A/sub", "A/sub", ""},        // an existing folder
                      FileStartCase{"A/new.txt", "A", "new.txt"}, // a file yet to be made
                      FileStartCase{"A/new/", "A", ""},           // a folder yet to be made
                      FileStartCase{"A/x/y/z.txt", "A", ""},      // far below what exists
                      FileStartCase{"A/sub/../f", "A", "f"},      // ".." taken by its text
                      FileStartCase{"A/./sub/./", "A/sub", ""})); // "." dropped

// FolderDialogStart stays in the typed folder if it exists, whereas FolderBeside first goes one
// level up: for "A/sub/" the first gives A/sub and the second A. Both then climb to the nearest
// folder that exists, and an empty path gives FolderBeside the current folder.
TEST_F(DialogStarts, AFolderDialogOpensInTheFolderAndBesideGoesAbove) {
    EXPECT_EQ(frontend::FolderDialogStart(tree.Path("A/sub/")), Folder("A/sub"));
    EXPECT_EQ(frontend::FolderDialogStart(tree.Path("A/f")), Folder("A"));
    EXPECT_EQ(frontend::FolderDialogStart(tree.Path("A/gone/deeper/")), Folder("A"));
    EXPECT_EQ(frontend::FolderBeside(tree.Path("A/sub/")), Folder("A"));
    EXPECT_EQ(frontend::FolderBeside(tree.Path("A/gone/f")), Folder("A"));
    EXPECT_EQ(frontend::FolderBeside(""), frontend::CleanAbsolutePath("."));
}

// The window's commands that open dialogs, help and web pages.
class WindowPaths : public DialogStarts {
protected:
    // Gives the tests a trash of their own, which the saving tests look into or block. Declared
    // before the window, so it is set up first and outlives it.
    PrivateUserFolders user;
    FakeWindow window;
};

TEST_F(WindowPaths, BrowsingStartsBesideTheOtherPathAndAFolderGetsItsSeparator) {
    window.paths[1] = tree.Path("A/sub/");
    window.toChoose = tree.Path("A");
    window.controller.BrowseClicked(PathBox::Path1);
    ASSERT_EQ(window.dialogs.size(), 1u);
    EXPECT_EQ(window.dialogs[0].first, PathDialog::Folder);
    // Path 2 is A/sub/, so the folder beside it is A.
    EXPECT_EQ(window.dialogs[0].second.folder, Folder("A"));
    EXPECT_EQ(window.paths[0], tree.Path("A/"));

    // Cancelled: the box keeps its text.
    window.controller.BrowseClicked(PathBox::Path1);
    EXPECT_EQ(window.dialogs[1].second.folder, Folder("A"));
    EXPECT_EQ(window.paths[0], tree.Path("A/"));

    // Comparing two files: the file dialog, at the typed file, and the
    // chosen file as it is.
    window.checked[0] = 0;
    window.paths[0] = tree.Path("A/f");
    window.toChoose = tree.Path("A/sub/g");
    window.controller.BrowseClicked(PathBox::Path1);
    EXPECT_EQ(window.dialogs[2].first, PathDialog::File);
    // The typed A/f exists, so the dialog gets its folder and its name apart.
    EXPECT_EQ(window.dialogs[2].second.name, "f");
    EXPECT_EQ(window.paths[0], tree.Path("A/sub/g"));
}

TEST_F(WindowPaths, SavingWritesThePaneAndOffersTheSameFileNextTime) {
    window.paths[0] = tree.Path("A/sub/");
    window.log = "第一行\n第二行\n";
    window.toChoose = tree.Path("A/log.txt");
    window.controller.SaveClicked();
    EXPECT_EQ(window.dialogs.at(0).first, PathDialog::SaveLog);
    // With nothing saved yet, the start comes from path 1: A is the folder beside A/sub/.
    EXPECT_EQ(window.dialogs.at(0).second.folder, Folder("A"));
    // The file is the pane's text behind whatever TextFileStart() gives, so the expected content
    // has to be built with it too.
    EXPECT_EQ(ReadFile(tree.Path("A/log.txt")), platform::TextFileStart() + window.log);
    EXPECT_TRUE(window.errors.empty());

    window.controller.SaveClicked(); // cancelled
    EXPECT_EQ(window.dialogs.at(1).second.folder, Folder("A"));
    // The name can only come from the earlier save, since path 1 still names a folder; cancelling
    // this dialog writes nothing.
    EXPECT_EQ(window.dialogs.at(1).second.name, "log.txt");

    // The folder "missing" does not exist, so the write fails, and the one error must name the
    // path that was chosen.
    window.toChoose = tree.Path("missing/log.txt");
    window.controller.SaveClicked();
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_NE(window.errors[0].find(tree.Path("missing/log.txt")), std::string::npos)
        << window.errors[0];
}

TEST_F(WindowPaths, SavingOverAFileAsksFirstAndKeepsTheOldOneInTheTrash) {
    const std::string note = tree.Write("A/重要.txt", "the user's note");
    window.log = "新的记录\n";
    window.toChoose = note;
    window.controller.SaveClicked();
    ASSERT_EQ(window.yesNoQuestions.size(), 1u);
    // The question shows the file's name alone, not its full path.
    EXPECT_EQ(window.yesNoQuestions[0].first, "重要.txt 已存在。\n要替换它吗？");
    EXPECT_EQ(window.yesNoQuestions[0].second, "确认另存为");
    // `answerYes` has not been set yet, which counts as a refusal: the old content must still be
    // there.
    EXPECT_EQ(ReadFile(note), "the user's note");

    window.answerYes = true;
    // The refused save used up the earlier choice, so the same file is chosen again.
    window.toChoose = note;
    window.controller.SaveClicked();
    EXPECT_TRUE(window.errors.empty());
    EXPECT_EQ(ReadFile(note), platform::TextFileStart() + "新的记录\n");
    // The exact listing also shows that saving left no extra file beside the note.
    EXPECT_EQ(ListNames(tree.Path("A/")), "f sub 重要.txt");
    EXPECT_EQ(ReadFile(user.Trash() + "/files/重要.txt"), "the user's note");
}

TEST_F(WindowPaths, AFileTheTrashCannotTakeIsNotReplaced) {
    const std::string note = tree.Write("A/note.txt", "the user's note");
    // A file where the trash would be: no trash can be made.
    const std::string trashFolder = FolderPart(user.Trash());
    // Goes through u8string so that the path's bytes are read as UTF-8 on every system; a plain
    // std::string would be read in the system's own narrow encoding.
    std::filesystem::create_directories(
        std::filesystem::path(std::u8string(trashFolder.begin(), trashFolder.end())));
    // An assertion, because without this obstacle the trash would work and the test would show
    // nothing about its failing.
    ASSERT_TRUE(WriteWholeFile(user.Trash(), "not a folder").Written());
    window.answerYes = true;
    window.toChoose = note;
    window.controller.SaveClicked();
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.errors[0], "原有的文件无法放入回收站，没有保存，原文件未作改动：" + note);
    EXPECT_EQ(ReadFile(note), "the user's note");
    // Neither the log nor a leftover of the attempt may stand beside the untouched note.
    EXPECT_EQ(ListNames(tree.Path("A/")), "f note.txt sub");
}

TEST_F(WindowPaths, HelpOpensTheHelpFileThenTheGuideAndSaysWhatCouldNotOpen) {
    window.programPath = tree.Path("A/mirvex");
    const std::string help = tree.Path("A/mirvex.chm");
    // The help file is looked for beside the program under its name plus ".chm": A/mirvex gives
    // A/mirvex.chm.
    EXPECT_EQ(window.controller.HelpPath(), help);

    // Neither the help file nor a guide.
    window.controller.HelpClicked();
    ASSERT_EQ(window.warnings.size(), 1u);
    EXPECT_EQ(window.warnings[0].first, "没找到以下文件：" + help);
    EXPECT_EQ(window.warnings[0].second, "系统提示");

    // A guide installed, that no browser opens.
    window.guide = tree.Path("A/f");
    window.openSucceeds = false;
    window.controller.HelpClicked();
    // The attempt is recorded even though opening fails, so `opened` shows what was tried, not
    // what succeeded.
    EXPECT_EQ(window.opened, std::vector<std::string>{window.guide});
    EXPECT_EQ(window.warnings.at(1).first,
              "无法打开浏览器。请在浏览器中打开以下文件：\n" + window.guide);

    // A folder of the help file's name is no help file; a file is.
    tree.MakeFolder("A/mirvex.chm");
    window.openSucceeds = true;
    window.controller.HelpClicked();
    EXPECT_EQ(window.opened.back(), window.guide);
    window.programPath = tree.Path("A/sub/mirvex");
    tree.Write("A/sub/mirvex.chm", "help");
    window.controller.HelpClicked();
    EXPECT_EQ(window.opened.back(), tree.Path("A/sub/mirvex.chm"));
    // Still the two warnings from before: neither of the successful openings added one.
    EXPECT_EQ(window.warnings.size(), 2u);
}

// No page is set at first, so the first click does nothing. The count of one warning at the end
// covers that click too: it came from the failed opening alone.
TEST_F(WindowPaths, TheWebPageOpensWhenThereIsOneAndIsShownWhenItCannot) {
    window.controller.WebClicked();
    EXPECT_TRUE(window.opened.empty());
    window.controller.SetWebPage("https://example.org/mirvex");
    window.openSucceeds = false;
    window.controller.WebClicked();
    EXPECT_EQ(window.opened, std::vector<std::string>{"https://example.org/mirvex"});
    ASSERT_EQ(window.warnings.size(), 1u);
    EXPECT_EQ(window.warnings[0].first,
              "无法打开浏览器。请在浏览器中打开以下网址：\nhttps://example.org/mirvex");
}

} // namespace
} // namespace mirvex::test
