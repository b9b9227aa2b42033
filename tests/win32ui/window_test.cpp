// The window on Windows as a user drives it: paths typed into the form, Run
// pressed, the menu's undo answered, Stop pressed during a walk, the keys
// that move the focus and press buttons; what the pane and the status bar
// show is checked against the command line's own log and the counts.

#include "main_window.h"
#include "private_user_folders.h"
#include "temp_tree.h"
#include "test_system.h"
#include "wide_text.h"

#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mirvex::win32ui {
namespace {

namespace fs = std::filesystem;

// Every entry below `folder`, with each file's content, in order. (The
// program's narrow code page is UTF-8: a path's string is its UTF-8.)
std::string EveryEntryBelow(const std::string& folder) {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string().substr(folder.size());
        lines.push_back(path + (entry.is_directory()
                                    ? std::string("\\")
                                    : "=" + test::ReadFile(entry.path().string())));
    }
    std::sort(lines.begin(), lines.end());
    std::string listing;
    for (const std::string& line : lines)
        listing += line + "\n";
    return listing;
}

// Both sides of a two-way run: a file replaced on each side, a file and a
// folder each side lacks.
void WriteSample(const test::TempTree& tree) {
    tree.Write("A/x", "side 1's x, newer and larger");
    tree.Write("B/x", "side 2's x");
    tree.Write("A/文件夹/只在一边", "only on side 1");
    tree.Write("B/y", "side 2's y, newer and larger");
    tree.Write("A/y", "side 1's y");
    tree.Write("B/深/层/z", "deep on side 2");
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

class NativeWindow : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const INITCOMMONCONTROLSEX controls{
            sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
        WindowSeams seams;
        seams.confirmUndo = [this](const std::string& description) {
            undoQuestions.push_back(description);
            return true;
        };
        seams.atPendingInput = [this] {
            if (atPendingInput)
                atPendingInput();
        };
        seams.messageBox = [this](const std::string& caption, const std::string& text) {
            boxes.push_back(caption + ": " + text);
        };
        window = std::make_unique<MainWindow>(false, seams);
        // Under wine the window needs a display, or the display-less graphics
        // driver that tools/build-windows.sh sets in the tests' prefix.
        ASSERT_TRUE(window->Created()) << "the system made no window (no display?)";
        window->Show(SW_SHOWNORMAL);
    }

    void TearDown() override {
        window.reset();
        CoUninitialize();
    }

    // Types the two paths into their boxes and presses Run, which returns
    // once the run has.
    void RunWith(const std::string& path1, const std::string& path2) {
        SetWindowTextW(window->Control(kPath1), platform::Wide(path1).c_str());
        SetWindowTextW(window->Control(kPath2), platform::Wide(path2).c_str());
        SendMessageW(window->Control(kRun), BM_CLICK, 0, 0);
    }

    std::string CliLog(const std::string& path1, const std::string& path2) {
        const std::string out = cliTree.Root() + "cli.out";
        test::StartedProgram cli(MIRVEX_CLI_PATH, {path1, path2}, {out, "", {}, false, "C", {}});
        EXPECT_TRUE(cli.Started()) << cli.WhyNot();
        if (cli.Started()) {
            const test::ChildEnd end = cli.Wait();
            EXPECT_TRUE(end.exited && end.status == 0);
        }
        const std::string log = test::ReadFile(out);
        fs::remove(out);
        return log;
    }

    // Nothing of the user's own: the journals and the trash of the window's
    // runs and of the command line's, which inherits them, are the test's.
    test::PrivateUserFolders user;
    test::TempTree cliTree, windowTree;
    std::unique_ptr<MainWindow> window;
    std::vector<std::string> undoQuestions, boxes;
    std::function<void()> atPendingInput;
};

TEST_F(NativeWindow, RunShowsTheCommandLinesLogAndUndoFromTheMenuPutsEverythingBack) {
    WriteSample(cliTree);
    WriteSample(windowTree);
    const std::string before1 = EveryEntryBelow(windowTree.Path("A"));
    const std::string before2 = EveryEntryBelow(windowTree.Path("B"));
    std::string expected = CliLog(cliTree.Path("A") + "\\", cliTree.Path("B") + "\\");
    ASSERT_NE(expected.find("比较和执行规定的动作结束！"), std::string::npos) << expected;
    Replace(expected, cliTree.Root(), windowTree.Root());

    RunWith(windowTree.Path("A") + "\\", windowTree.Path("B") + "\\");
    EXPECT_FALSE(window->Controller().Running());
    EXPECT_FALSE(window->Pane().Pending());
    EXPECT_EQ(window->Pane().Text(), expected);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(EveryEntryBelow(windowTree.Path("A")), EveryEntryBelow(windowTree.Path("B")));
    // Side 1's three files compared, then side 2's four (the one just
    // copied there included); two files replaced and two made.
    EXPECT_EQ(window->Status().PanelText(0), "就绪");
    EXPECT_EQ(window->Status().PanelText(1), "比较7 复制4 失败0");
    EXPECT_EQ(window->Status().PanelText(2), "版权所有 (C) Mirvex 开发者");

    SendMessageW(window->Handle(), WM_COMMAND, MAKEWPARAM(kMenuUndo, 0), 0);
    ASSERT_EQ(undoQuestions.size(), 1u);
    EXPECT_NE(undoQuestions[0].find(windowTree.Path("A")), std::string::npos) << undoQuestions[0];
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_NE(window->Pane().Text().find("被替换的文件：2个\n新建的文件：2个\n新建的文件夹：3个\n"),
              std::string::npos)
        << window->Pane().Text();
    EXPECT_EQ(EveryEntryBelow(windowTree.Path("A")), before1);
    EXPECT_EQ(EveryEntryBelow(windowTree.Path("B")), before2);
}

TEST_F(NativeWindow, StopPressedDuringAWalkEndsItAsStopped) {
    constexpr int kFolders = 20, kFiles = 20;
    for (int folder = 0; folder < kFolders; ++folder) {
        for (int file = 0; file < kFiles; ++file) {
            const std::string name = "/d" + std::to_string(folder) + "/f" + std::to_string(file);
            windowTree.Write("A" + name, "same");
            windowTree.Write("B" + name, "same");
        }
    }
    // Stop is pressed as the user would, at the first input the walk
    // handles once it has compared a pair.
    int pressed = 0;
    atPendingInput = [&] {
        if (pressed == 0 && window->Controller().Running() &&
            window->Controller().Status().Counts().compared > 0) {
            ++pressed;
            SendMessageW(window->Control(kStop), BM_CLICK, 0, 0);
        }
    };
    RunWith(windowTree.Path("A") + "\\", windowTree.Path("B") + "\\");
    EXPECT_FALSE(window->Controller().Running());
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(window->Status().PanelText(0), "已停止");
    EXPECT_LT(window->Controller().Status().Counts().compared, kFolders * kFiles);
    EXPECT_NE(window->Pane().Text().find("操作已被用户停止！"), std::string::npos)
        << window->Pane().Text();
    // Run is there again for the next run.
    EXPECT_TRUE(IsWindowEnabled(window->Control(kRun)));
}

struct CountsCase {
    frontend::RunCounts counts;
    const char* shown;
};

// The counts panel: spaced while that fits its 260 pixels, packed when not.
TEST_F(NativeWindow, CountsPanelShowsExactCountsSpacedWhenTheyFit) {
    for (const CountsCase& row :
         {CountsCase{{52318, 1204, 0}, "比较52,318 复制1,204 失败0"},
          CountsCase{{1234567890, 1234567890, 1234567890},
                     "比较1,234,567,890复制1,234,567,890失败1,234,567,890"}}) {
        SCOPED_TRACE(row.shown);
        window->ShowRunCounts(row.counts);
        EXPECT_EQ(window->Status().PanelText(1), row.shown);
        EXPECT_EQ(window->Status().CountsTip(), frontend::RunCountsSentence(row.counts));
    }
}

// Tab visits the form's controls in the designer's order, landing on the
// checked item of each radio group; Enter presses the button with the focus.
TEST_F(NativeWindow, TabFollowsTheFormsOrderAndEnterPressesTheFocusedButton) {
    const std::vector<ControlId> order{
        kPath1, kBrowse1, kPath2,       kBrowse2, kBySize, kSubfolders, kAutoSync, kNewerWins,
        kRun,   kSave,    kFolderScope, kStop,    kClear,  kAutoCreate, kTwoWay,   kPane};
    HWND at = window->Control(order.front());
    for (std::size_t i = 1; i < order.size(); ++i) {
        at = GetNextDlgTabItem(window->Handle(), at, FALSE);
        EXPECT_EQ(at, window->Control(order[i])) << "after control " << order[i - 1];
    }
    // Another checked item takes its group's Tab stop.
    SendMessageW(window->Control(kFileScope), BM_CLICK, 0, 0);
    EXPECT_EQ(GetNextDlgTabItem(window->Handle(), window->Control(kSave), FALSE),
              window->Control(kFileScope));

    // Tab leaves the pane, which takes no tab character.
    SetFocus(window->Control(kPane));
    MSG tab{window->Control(kPane), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    window->Dispatch(tab);
    EXPECT_EQ(GetFocus(), window->Control(kPath1));
    EXPECT_EQ(window->Pane().Text(), "就绪\n");

    window->Pane().AppendText("a line to clear\n");
    window->Pane().Flush();
    SetFocus(window->Control(kClear));
    ASSERT_EQ(GetFocus(), window->Control(kClear));
    MSG enter{window->Control(kClear), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    window->Dispatch(enter);
    EXPECT_EQ(window->Pane().Text(), "");
}

// A control's place in its parent's client area.
RECT PlaceOf(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

int Width(const RECT& rect) {
    return rect.right - rect.left;
}
int Height(const RECT& rect) {
    return rect.bottom - rect.top;
}

// Resizes the window's client area by the amounts given.
void GrowClient(HWND window, int dw, int dh) {
    RECT frame{};
    GetWindowRect(window, &frame);
    SetWindowPos(window, nullptr, 0, 0, Width(frame) + dw, Height(frame) + dh,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The form at its own size grows as the Qt one does: two fifths of the
// extra width to the path boxes, the rest and the extra height to the pane;
// shorter than the form, the settings column scrolls what has the focus
// into view.
TEST_F(NativeWindow, ExtraSizeGoesToThePathBoxesAndThePaneAndTheSettingsScroll) {
    ASSERT_EQ(GetDpiForWindow(window->Handle()), USER_DEFAULT_SCREEN_DPI);
    EXPECT_EQ(Width(PlaceOf(window->Control(kPath1))), 177);
    EXPECT_EQ(PlaceOf(window->Control(kRun)).top, 336);
    const RECT path = PlaceOf(window->Control(kPath1));
    const RECT browse = PlaceOf(window->Control(kBrowse1));
    const RECT pane = PlaceOf(window->Control(kPane));

    GrowClient(window->Handle(), 100, 60);
    EXPECT_EQ(Width(PlaceOf(window->Control(kPath1))), Width(path) + 40);
    EXPECT_EQ(PlaceOf(window->Control(kBrowse1)).left, browse.left + 40);
    const RECT grown = PlaceOf(window->Control(kPane));
    EXPECT_EQ(grown.left, pane.left + 40);
    EXPECT_EQ(Width(grown), Width(pane) + 60);
    EXPECT_EQ(Height(grown), Height(pane) + 60);
    EXPECT_EQ(PlaceOf(window->Control(kRun)).top, 336);

    GrowClient(window->Handle(), -100, -160);
    HWND column = GetParent(window->Control(kSave));
    EXPECT_TRUE(GetWindowLongPtrW(column, GWL_STYLE) & WS_VSCROLL);
    RECT shown{};
    GetClientRect(column, &shown);
    EXPECT_GT(PlaceOf(window->Control(kSave)).bottom, shown.bottom);
    SetFocus(window->Control(kSave));
    MSG nothing{window->Handle(), WM_NULL, 0, 0, 0, {}};
    window->Dispatch(nothing);
    EXPECT_LE(PlaceOf(window->Control(kSave)).bottom, shown.bottom);
    EXPECT_GE(PlaceOf(window->Control(kSave)).top, 0);
}

} // namespace
} // namespace mirvex::win32ui
