/*
 * Keeps the counts of a run and passes them to the view, spacing out the showings that count
 * changes cause. A change either shows the counts at once or leaves one delayed showing pending,
 * which ShowDueCounts carries out. Starting and ending a run show them without waiting.
 */
#include "run_account.h"

#include "window_view.h"

#include <utility>

namespace mirvex::frontend {

RunAccount::RunAccount(WindowView& view, std::function<Clock::time_point()> now)
    : view_(view), now_(std::move(now)) {}

void RunAccount::RunStarted() {
    running_ = true;
    counts_ = {};
    view_.ShowRunState(RunningText());
    ShowCounts();
}

void RunAccount::PairCompared() {
    ++counts_.compared;
    CountsChanged();
}

void RunAccount::CopyFinished(bool tookPlace) {
    ++(tookPlace ? counts_.copied : counts_.failed);
    CountsChanged();
}

void RunAccount::StepFailed() {
    ++counts_.failed;
    CountsChanged();
}

void RunAccount::RunEnded(bool stopped) {
    // A repeated end changes nothing, so the first end's text stays.
    if (!running_)
        return;
    running_ = false;
    view_.ShowRunState(stopped ? StoppedText() : ReadyText());
    ShowCounts();
}

void RunAccount::LogCleared() {
    if (running_)
        return;
    view_.ShowRunState(ReadyText());
    view_.ShowCountsAtRest(IdleText());
}

void RunAccount::Stopping() {
    view_.ShowStatusMessage(StoppingText());
}

void RunAccount::ShowDueCounts() {
    if (showPending_)
        ShowCounts();
}

void RunAccount::CountsChanged() {
    // The pending showing reads counts_ when it happens, so it will include this change too.
    if (showPending_)
        return;
    const auto since = now_() - shownAt_;
    // Until the first showing, shownAt_ marks no real showing, so the interval doesn't count.
    if (!shownOnce_ || since >= kMinimumInterval) {
        ShowCounts();
        return;
    }
    showPending_ = true;
    // Rounded up: a showing a little late keeps to the interval, an early
    // one would not.
    view_.ShowCountsLater(std::chrono::ceil<std::chrono::milliseconds>(kMinimumInterval - since));
}

void RunAccount::ShowCounts() {
    // An immediate showing replaces the pending one; with the flag cleared, a late ShowDueCounts
    // does nothing.
    if (showPending_) {
        showPending_ = false;
        view_.CancelCountsLater();
    }
    view_.ShowRunCounts(counts_);
    shownAt_ = now_();
    shownOnce_ = true;
}

} // namespace mirvex::frontend
