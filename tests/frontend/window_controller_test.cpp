#include "fake_window.h"

#include "expected_log.h"
#include "private_user_folders.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvex::test {
namespace {

using frontend::PathBox;

// The line written just before the closing line when Stop ended the run.
const std::string kStoppedLine = "操作已被用户停止！\n";

int Count(const std::string& text, const std::string& piece) {
    int count = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// Two folders whose `f` differ, side 1's larger, so that a run by size
// copies it into side 2; `files` more pairs that are alike give a walk
// enough steps to be acted on during it.
class WindowRuns : public ::testing::Test {
protected:
    explicit WindowRuns(int files = 0) {
        tree.Write("A/f", "side 1, the larger");
        tree.Write("B/f", "side 2");
        for (int i = 0; i < files; ++i) {
            tree.Write("A/same" + std::to_string(i), "alike");
            tree.Write("B/same" + std::to_string(i), "alike");
        }
        window.paths[0] = tree.Path("A/");
        window.paths[1] = tree.Path("B/");
    }

    std::string SideTwo() const { return ReadFile(tree.Path("B/f")); }

    PrivateUserFolders user;
    TempTree tree;
    FakeWindow window;
};

class LongWindowRuns : public WindowRuns {
protected:
    LongWindowRuns() : WindowRuns(40) {}
};

TEST_F(WindowRuns, ARunCopiesCountsAndGivesTheCommandsBack) {
    window.controller.RunClicked();
    EXPECT_EQ(SideTwo(), "side 1, the larger");
    EXPECT_EQ(window.state, "就绪");
    ASSERT_FALSE(window.countsShown.empty());
    EXPECT_EQ(window.countsShown.back(), "比较1 复制1 失败0");
    EXPECT_TRUE(window.runCommandsEnabled);
    EXPECT_EQ(window.logClears, 1);
    EXPECT_EQ(Count(window.log, StartLine()), 1);
    EXPECT_TRUE(window.errors.empty());
}

TEST_F(WindowRuns, APreviewChangesNothingAndRunClickedDuringItRunsForRealAfterIt) {
    window.controller.PreviewClicked();
    EXPECT_EQ(SideTwo(), "side 2");
    EXPECT_EQ(window.countsShown.back(), "比较1 复制0 失败0");

    bool clicked = false;
    window.onInput = [&] {
        if (!clicked) {
            clicked = true;
            window.controller.RunClicked();
            // Queued behind the preview, which goes on to its end.
            EXPECT_FALSE(window.runButtonEnabled);
        }
    };
    window.controller.PreviewClicked();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(window.logClears, 3); // the first preview, the second, then the run
    EXPECT_EQ(Count(window.log, StartLine()), 1);
    EXPECT_EQ(SideTwo(), "side 1, the larger");
}

TEST_F(LongWindowRuns, RunClickedAfterStopStartsOnceTheStoppedRunHasReturned) {
    int runsOnStack = 0;
    bool acted = false;
    window.onInput = [&] {
        if (acted || !window.controller.Running())
            return;
        acted = true;
        window.controller.StopClicked();
        ++runsOnStack;
        // Stop gave Run back while the walk unwinds: a click now waits,
        // with Run disabled, rather than start a run inside this one.
        window.controller.RunClicked();
        EXPECT_FALSE(window.runButtonEnabled);
        EXPECT_EQ(window.logClears, 1);
        // Undo and a preview while a run is on the stack do nothing.
        window.controller.UndoClicked();
        window.controller.PreviewClicked();
    };
    window.controller.RunClicked();
    EXPECT_EQ(runsOnStack, 1);
    EXPECT_TRUE(window.questions.empty());
    // The stopped run, then the queued one, which ran to its end.
    EXPECT_EQ(window.logClears, 2);
    EXPECT_EQ(Count(window.log, kStoppedLine), 0);
    EXPECT_EQ(window.state, "就绪");
    EXPECT_EQ(SideTwo(), "side 1, the larger");
}

TEST_F(LongWindowRuns, StopAloneEndsTheRunAndTheBarSaysSoUntilTheLogIsCleared) {
    window.onInput = [&] {
        if (window.controller.Running())
            window.controller.StopClicked();
    };
    window.controller.RunClicked();
    EXPECT_EQ(window.state, "已停止");
    EXPECT_EQ(Count(window.log, kStoppedLine), 1);
    window.onInput = nullptr;
    window.controller.ClearClicked();
    EXPECT_EQ(window.log, "");
    EXPECT_EQ(window.state, "就绪");
    EXPECT_EQ(window.countsAtRest, "空闲");
}

TEST_F(LongWindowRuns, ClosingDuringARunStopsItDropsAQueuedRunAndClosesAfterIt) {
    bool asked = false;
    window.onInput = [&] {
        if (asked || !window.controller.Running())
            return;
        asked = true;
        window.controller.StopClicked();
        window.controller.RunClicked(); // queued
        EXPECT_FALSE(window.controller.CloseRequested());
        EXPECT_EQ(window.barMessage, "正在停止……");
        EXPECT_EQ(window.closed, 0);
    };
    window.controller.RunClicked();
    EXPECT_EQ(window.closed, 1);
    EXPECT_EQ(window.logClears, 1);
}

TEST_F(WindowRuns, ARefusedRunSaysWhyAndLeavesTheBarAsItWas) {
    window.paths[0] = tree.Path("missing"); // names nothing
    window.controller.RunClicked();
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_NE(window.errors[0].find(window.paths[0]), std::string::npos) << window.errors[0];
    EXPECT_EQ(window.state, "");
    EXPECT_TRUE(window.countsShown.empty());
    EXPECT_EQ(SideTwo(), "side 2");
}

TEST_F(WindowRuns, UndoAsksFirstAndUndoesOnlyWhenTheUserAgrees) {
    window.controller.UndoClicked();
    ASSERT_EQ(window.warnings.size(), 1u); // no run yet
    EXPECT_EQ(window.warnings[0].second, "撤销上次同步");
    EXPECT_TRUE(window.questions.empty());

    window.controller.RunClicked();
    window.answerUndo = false;
    window.controller.UndoClicked();
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_NE(window.questions[0].find(tree.Path("A/")), std::string::npos) << window.questions[0];
    EXPECT_EQ(SideTwo(), "side 1, the larger");

    window.answerUndo = true;
    window.controller.UndoClicked();
    EXPECT_EQ(window.questions.size(), 2u);
    EXPECT_EQ(SideTwo(), "side 2");
    EXPECT_EQ(window.state, "就绪");
}

TEST(WindowStatus, LiveCountsShowAtMostOnceAnIntervalAndTheTotalsAlways) {
    FakeWindow window;
    frontend::RunAccount status(window, [&window] { return window.now; });
    status.RunStarted();
    EXPECT_EQ(window.state, "运行中");
    EXPECT_EQ(window.countsShown, std::vector<std::string>{"比较0 复制0 失败0"});

    window.now += std::chrono::milliseconds(30);
    status.PairCompared();
    status.CopyFinished(true);
    status.CopyFinished(false);
    // Too soon: shown when the rest of the interval has passed.
    EXPECT_EQ(window.countsShown.size(), 1u);
    EXPECT_EQ(window.showLater, std::chrono::milliseconds(70));
    window.now += std::chrono::milliseconds(70);
    status.ShowDueCounts();
    EXPECT_EQ(window.countsShown.back(), "比较1 复制1 失败1");
    EXPECT_FALSE(window.showLater);

    // A late call with nothing pending shows nothing more.
    status.ShowDueCounts();
    EXPECT_EQ(window.countsShown.size(), 2u);

    window.now += std::chrono::milliseconds(10);
    status.StepFailed();
    EXPECT_EQ(window.countsShown.size(), 2u);
    // The end shows the totals at once, and the pending showing goes.
    status.RunEnded(true);
    EXPECT_EQ(window.countsShown.back(), "比较1 复制1 失败2");
    EXPECT_FALSE(window.showLater);
    EXPECT_EQ(window.state, "已停止");

    // Clearing the log during a run keeps the account.
    status.RunStarted();
    status.LogCleared();
    EXPECT_EQ(window.state, "运行中");
    EXPECT_EQ(window.countsAtRest, "");
}

struct CountsCase {
    frontend::RunCounts counts;
    const char* spaced;
    const char* packed;
};

class CountsText : public ::testing::TestWithParam<CountsCase> {};

TEST_P(CountsText, AreExactAndGroupedAlikeFromFiveDigitsOn) {
    EXPECT_EQ(frontend::RunCountsText(GetParam().counts, true), GetParam().spaced);
    EXPECT_EQ(frontend::RunCountsText(GetParam().counts, false), GetParam().packed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CountsText,
    ::testing::Values(
        CountsCase{{0, 0, 0}, "比较0 复制0 失败0", "比较0复制0失败0"},
        CountsCase{{9999, 1204, 0}, "比较9999 复制1204 失败0", "比较9999复制1204失败0"},
        CountsCase{{52318, 1204, 0}, "比较52,318 复制1,204 失败0", "比较52,318复制1,204失败0"},
        CountsCase{{100, 5, 1234567}, "比较100 复制5 失败1,234,567", "比较100复制5失败1,234,567"}));

TEST(WindowStatus, TheTipSaysTheCountsInASentence) {
    EXPECT_EQ(frontend::RunCountsSentence({52318, 1204, 3}),
              "已比较 52318 对文件，已复制 1204 个文件，3 个步骤未能完成");
}

} // namespace
} // namespace mirvex::test
