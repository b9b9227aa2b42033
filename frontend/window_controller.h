#pragma once

#include "run_account.h"
#include "run_host.h"
#include "window_view.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace mirvex::frontend {

// The help file, expected in the folder of the program's own executable.
inline constexpr char HelpFileName[] = "mirvex.chm";

// The rules of the main window, whatever draws it: what each command does,
// when a run may start, how runs, previews, undos, Stop and closing meet,
// what the status bar says, where dialogs open and what a chosen path
// becomes. It is the engine's host: each setting is read from the view at
// the moment the engine asks for it, and the view's results pane is the run
// log. The view calls the command functions below as the user acts.
class WindowController : public RunHost {
public:
    using Clock = RunAccount::Clock;

    // `engineHost` is the host the engine is given; a window that is a
    // host of its own (so that its owner may watch or change what the
    // engine is told) passes itself and forwards each call here. By default
    // the controller is the host.
    explicit WindowController(WindowView& view, RunHost* engineHost = nullptr,
                              std::function<Clock::time_point()> now = Clock::now);

    // The commands.
    void RunClicked();
    void PreviewClicked();
    void StopClicked();
    void ClearClicked();
    void UndoClicked();
    void BrowseClicked(PathBox box);
    void SaveClicked();
    void HelpClicked();
    void WebClicked();
    // The window is asked to close: true when it may close now, and the
    // program ends; false during a run, which stops as on Stop, after which
    // the controller closes the window itself (WindowView::CloseWindow).
    bool CloseRequested();

    // The view's delayed showing of the counts has come.
    void ShowDueCounts() { status_.ShowDueCounts(); }
    // The system says the user changed the regional settings.
    void RegionalSettingsChanged() { regional_.reset(); }

    // The help file's path: the folder part of the executable's path with
    // the help file's name right after it.
    std::string HelpPath() const;

    // The address the Web command opens in the browser; none hides it.
    void SetWebPage(std::string address) { webPage_ = std::move(address); }
    const std::string& WebPage() const { return webPage_; }

    // A run, a preview or an undo is on the stack (the window may be
    // handling input at one of its yields).
    bool Running() const { return running_; }
    const RunAccount& Status() const { return status_; }

    // RunHost
    std::string Path1() override;
    std::string Path2() override;
    std::optional<mirvex::RunScope> RunScope() override;
    bool TwoWay() override;
    bool IncludeSubfolders() override;
    bool AutoCreateFolders() override;
    std::optional<mirvex::ComparisonMethod> ComparisonMethod() override;
    std::optional<mirvex::SyncMethod> SyncMethod() override;
    bool AutoSync() override;
    bool ChangesAllowed() override { return !previewing_; }
    bool KeepReplacedFiles() override;
    const DateTextSettings& RegionalSettings() override;
    RunLog& Log() override;
    bool StopRequested() override { return stopRequested_; }
    void SetStopRequested(bool requested) override { stopRequested_ = requested; }
    void Yield() override;
    void SetRunEnabled(bool enabled) override;
    void PairCompared() override { status_.PairCompared(); }
    void CopyFinished(bool tookPlace) override { status_.CopyFinished(tookPlace); }
    void StepFailed() override { status_.StepFailed(); }

    // How long a walk goes on between two handlings of pending input.
    // Looking for input costs some microseconds even when there is none,
    // more than a walk spends on many an entry; a hundred times a second
    // keeps the window as quick to answer as a person can tell, at a small
    // part of the cost.
    static constexpr std::chrono::milliseconds kInputInterval{10};

private:
    // Runs a command of the engine with the status bar counting from the
    // moment the engine disables Run, and gives the message of the error
    // that ended it, if any. The command tells whether Stop ended it.
    std::optional<std::string> RunCounted(const std::function<bool()>& command);
    // Runs the current options, as a preview (a dry run) or for real, with
    // any run queued behind it (always for real).
    void StartRun(bool preview);
    // Opens `target` (a file, or a web address) with its program; when none
    // can be started, says so in the warning box and shows the path or
    // address there for the user to copy.
    void OpenOrShow(const std::string& target, bool webAddress, const std::string& failure);
    // The view closes once a run it was asked to close during has returned.
    void CloseIfAsked();
    RunHost& Host() { return engineHost_ != nullptr ? *engineHost_ : *this; }

    WindowView& view_;
    RunHost* engineHost_;
    std::function<Clock::time_point()> now_;
    RunAccount status_;
    std::string webPage_;
    // The file last saved to, offered again the next time.
    std::string lastSaved_;
    bool stopRequested_ = false;
    // Since pending input was last handled at a yield.
    std::optional<Clock::time_point> inputHandled_;
    bool running_ = false;
    // Run was clicked while a stopped run was still unwinding: the new run
    // starts once the old one has returned.
    bool runQueued_ = false;
    // The run on the stack is a preview, which may change nothing.
    bool previewing_ = false;
    // The window was asked to close during a run: it closes when the run
    // has returned.
    bool closeRequested_ = false;
    // The user's regional settings, read when first needed and again after
    // the system reports a change of them.
    std::optional<DateTextSettings> regional_;
};

// The caption of the undo question, and of what the window says instead
// when there is no run to undo.
std::string UndoCaption();

} // namespace mirvex::frontend
