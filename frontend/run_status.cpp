/*
 * Tallies what a run reports and limits how often the view repaints the tally. Each reported event
 * raises one counter and goes through CountsChanged, which either paints at once or books a single
 * delayed showing. ShowCounts does the painting and drops any showing still booked.
 */
#include "run_status.h"

#include "window_view.h"

#include <utility>

namespace mirvex::frontend {

RunStatus::RunStatus(WindowView& view, std::function<Clock::time_point()> now)
    : view_(view), now_(std::move(now)) {}

void RunStatus::RunStarted() {
    running_ = true;
    counts_ = {};
    view_.ShowRunState(RunningText());
    ShowCounts();
}

void RunStatus::PairCompared() {
    ++counts_.compared;
    CountsChanged();
}

void RunStatus::CopyFinished(bool tookPlace) {
    ++(tookPlace ? counts_.copied : counts_.failed);
    CountsChanged();
}

void RunStatus::StepFailed() {
    ++counts_.failed;
    CountsChanged();
}

void RunStatus::RunEnded(bool stopped) {
    if (!running_)
        return;
    running_ = false;
    view_.ShowRunState(stopped ? StoppedText() : ReadyText());
    // Painted whatever the interval, so the final totals never wait for a booked showing.
    ShowCounts();
}

void RunStatus::LogCleared() {
    if (running_)
        return;
    view_.ShowRunState(ReadyText());
    view_.ShowCountsAtRest(IdleText());
}

void RunStatus::Stopping() {
    view_.ShowStatusMessage(StoppingText());
}

void RunStatus::ShowDueCounts() {
    if (showPending_)
        ShowCounts();
}

void RunStatus::CountsChanged() {
    // The booked showing reads counts_ when it comes, so it covers this change too.
    if (showPending_)
        return;
    const auto since = now_() - shownAt_;
    if (!shownOnce_ || since >= kMinimumInterval) {
        ShowCounts();
        return;
    }
    // A change 30.4 ms after the last showing leaves 69.6 ms, booked as 70.
    showPending_ = true;
    // Rounded up: a showing a little late keeps to the interval, an early
    // one would not.
    view_.ShowCountsLater(std::chrono::ceil<std::chrono::milliseconds>(kMinimumInterval - since));
}

void RunStatus::ShowCounts() {
    if (showPending_) {
        showPending_ = false;
        view_.CancelCountsLater();
    }
    view_.ShowRunCounts(counts_);
    shownAt_ = now_();
    shownOnce_ = true;
}

} // namespace mirvex::frontend
