#pragma once

#include "status_counts.h"

#include <chrono>
#include <functional>

namespace mirvex::frontend {

class WindowView;

// The status bar's account of the runs: the state panel reads "运行中"
// while a run is on, "已停止" after a run that Stop ended (until the next
// run or until the log is cleared) and "就绪" otherwise; the counts panel
// reads "空闲" until the first run, then the run's counts, live while it
// goes on (at most ten times a second, so a fast walk does not spend its
// time repainting), and its totals after it, until the next run or until
// the log is cleared. When the program is ending during a run, one text
// across the whole bar says so.
class RunAccount {
public:
    using Clock = std::chrono::steady_clock;

    explicit RunAccount(WindowView& view, std::function<Clock::time_point()> now = Clock::now);

    void RunStarted();
    void PairCompared();
    void CopyFinished(bool tookPlace);
    void StepFailed();
    // `stopped` when Stop ended the run. Nothing changes unless a run was
    // started: a run refused before it began leaves the bar as it was.
    void RunEnded(bool stopped);
    // The log was cleared: the totals of a finished run go with it, and so
    // does the word that Stop ended it.
    void LogCleared();
    // The program ends as soon as the run returns.
    void Stopping();
    // The view's delayed showing has come (WindowView::ShowCountsLater).
    void ShowDueCounts();

    const RunCounts& Counts() const { return counts_; }
    bool Running() const { return running_; }

    // The shortest time between two showings of the live counts.
    static constexpr std::chrono::milliseconds kMinimumInterval{100};

private:
    void CountsChanged();
    void ShowCounts();

    WindowView& view_;
    std::function<Clock::time_point()> now_;
    RunCounts counts_;
    bool running_ = false;
    bool shownOnce_ = false;
    bool showPending_ = false;
    Clock::time_point shownAt_;
};

} // namespace mirvex::frontend
