#include "window_controller.h"

#include "file_system.h"
#include "path_parts.h"
#include "run_command.h"
#include "saved_log.h"
#include "undo_run.h"

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <utility>

namespace mirvex::frontend {

namespace {

// The setting that the checked item of a radio group stands for, given the
// settings its items stand for, in order: none when no item is checked, or
// when the checked item stands for none of them.
template <typename Setting>
std::optional<Setting> SelectedSetting(int index, std::initializer_list<Setting> settings) {
    if (index < 0 || static_cast<std::size_t>(index) >= settings.size())
        return std::nullopt;
    return settings.begin()[index];
}

std::string SystemPromptCaption() {
    return "系统提示";
}

} // namespace

std::string UndoCaption() {
    return "撤销上次同步";
}

WindowController::WindowController(WindowView& view, RunHost* engineHost,
                                   std::function<Clock::time_point()> now)
    : view_(view), engineHost_(engineHost), now_(std::move(now)), status_(view, now_) {}

std::string WindowController::Path1() {
    return view_.PathText(PathBox::Path1);
}
std::string WindowController::Path2() {
    return view_.PathText(PathBox::Path2);
}
std::optional<mirvex::RunScope> WindowController::RunScope() {
    using mirvex::RunScope;
    return SelectedSetting(view_.CheckedItem(RadioGroup::Scope),
                           {RunScope::FilePair, RunScope::Folders});
}
bool WindowController::TwoWay() {
    return view_.IsTicked(CheckBox::TwoWay);
}
bool WindowController::IncludeSubfolders() {
    return view_.IsTicked(CheckBox::IncludeSubfolders);
}
bool WindowController::AutoCreateFolders() {
    return view_.IsTicked(CheckBox::AutoCreateFolders);
}
std::optional<mirvex::ComparisonMethod> WindowController::ComparisonMethod() {
    using mirvex::ComparisonMethod;
    return SelectedSetting(view_.CheckedItem(RadioGroup::Method),
                           {ComparisonMethod::ByDate, ComparisonMethod::BySize});
}
std::optional<mirvex::SyncMethod> WindowController::SyncMethod() {
    using mirvex::SyncMethod;
    return SelectedSetting(
        view_.CheckedItem(RadioGroup::Sync),
        {SyncMethod::OlderOrSmallerWins, SyncMethod::NewerOrLargerWins, SyncMethod::OnlyIntoPath2});
}
bool WindowController::AutoSync() {
    return view_.IsTicked(CheckBox::AutoSync);
}
bool WindowController::KeepReplacedFiles() {
    return view_.IsTicked(CheckBox::KeepReplaced);
}
const DateTextSettings& WindowController::RegionalSettings() {
    // Reading them costs more than comparing a pair, so they are kept until
    // the system says the user changed them (even during a walk).
    if (!regional_)
        regional_ = view_.ReadRegionalSettings();
    return *regional_;
}
RunLog& WindowController::Log() {
    return view_.Log();
}

void WindowController::Yield() {
    const Clock::time_point now = now_();
    if (inputHandled_ && now - *inputHandled_ < kInputInterval)
        return;
    view_.HandlePendingInput();
    inputHandled_ = now_();
}

void WindowController::SetRunEnabled(bool enabled) {
    // Undo, a preview and a run never overlap.
    view_.SetRunCommandsEnabled(enabled);
    // The engine disables Run only once a run or an undo has really begun
    // (a refused run never does): the status bar's account starts there.
    if (!enabled && running_)
        status_.RunStarted();
}

std::optional<std::string> WindowController::RunCounted(const std::function<bool()>& command) {
    running_ = true;
    std::optional<std::string> error;
    bool stopped = false;
    try {
        stopped = command();
    } catch (const std::exception& caught) {
        error = caught.what();
    } catch (...) {
        error = std::string();
    }
    running_ = false;
    status_.RunEnded(stopped);
    return error;
}

void WindowController::RunClicked() {
    if (running_) {
        // Stop has enabled Run while the stopped walk is still unwinding. A
        // run started here would nest inside it, and the old walk would go
        // on with its old paths once the new one returned: start the new run
        // after the old one instead.
        runQueued_ = true;
        view_.SetRunButtonEnabled(false);
        return;
    }
    StartRun(false);
}

void WindowController::PreviewClicked() {
    // As for undo: a run still on the stack is left to finish.
    if (running_)
        return;
    StartRun(true);
}

void WindowController::StartRun(bool preview) {
    // An error ends the run, and any run waiting behind it. A refused run
    // changes nothing: the status bar keeps telling how the run before it
    // ended.
    std::string refusal;
    previewing_ = preview;
    const std::optional<std::string> error = RunCounted([this, &refusal] {
        bool stopped = false;
        do {
            runQueued_ = false;
            const RunResult result = RunCommand(Host());
            // Run clicked during a preview runs for real.
            previewing_ = false;
            if (result.end == RunEnd::Refused)
                refusal = result.refusal;
            else
                stopped = result.end == RunEnd::Stopped;
        } while (runQueued_ && !closeRequested_);
        return stopped;
    });
    previewing_ = false;
    if (error) {
        runQueued_ = false;
        view_.ShowStandardError(*error);
    } else if (!refusal.empty()) {
        // The reason is whole sentences already: no full stop is added.
        view_.ShowStandardErrorText(refusal);
    }
    CloseIfAsked();
}

void WindowController::UndoClicked() {
    // A run or an undo still on the stack (handling input at one of its
    // yields, Stop having enabled the commands again) is left to finish.
    if (running_)
        return;
    // The user is told which run would be undone, and agrees, first. With
    // no run to undo (or one still going) the window says why and changes
    // nothing, the log included.
    const RunToUndo found = LastRunToUndo();
    if (!found.summary) {
        view_.ShowWarning(found.why, UndoCaption());
        return;
    }
    if (!view_.UndoConfirmed(DescribeRunToUndo(*found.summary, Host().RegionalSettings())))
        return;
    // The status bar counts the steps that fail, as a run's. The undo takes
    // only the run the user agreed to, should another have ended since.
    const std::optional<std::string> error = RunCounted([this, &found] {
        UndoLastRun(Host(), &*found.summary);
        return false;
    });
    if (error)
        view_.ShowStandardError(*error);
    if (closeRequested_) {
        CloseIfAsked();
    } else if (runQueued_) {
        // Run was clicked after Stop while the undo was unwinding.
        runQueued_ = false;
        RunClicked();
    }
}

void WindowController::StopClicked() {
    runQueued_ = false;
    StopCommand(Host());
}

void WindowController::ClearClicked() {
    // What a run in progress holds back goes first, as if told already.
    CommitWaitingCopies(Host());
    view_.ClearLogByUser();
    status_.LogCleared();
}

bool WindowController::CloseRequested() {
    if (!running_)
        return true;
    // A folder walk is handling input at one of its yields: it stops as on
    // Stop, and the window closes when the run has returned. Run stays
    // disabled, as no other run is to start.
    closeRequested_ = true;
    runQueued_ = false;
    Host().SetStopRequested(true);
    status_.Stopping();
    return false;
}

void WindowController::CloseIfAsked() {
    // Asked to close during the run: it has returned, so close now.
    if (closeRequested_)
        view_.CloseWindow();
}

void WindowController::BrowseClicked(PathBox box) {
    const bool folders = Host().RunScope() == RunScope::Folders;
    const std::string typed = view_.PathText(box);
    const PathBox other = box == PathBox::Path1 ? PathBox::Path2 : PathBox::Path1;
    // An empty box: path 2 usually lies beside path 1, and path 1 beside
    // path 2.
    const DialogStart start = typed.empty() ? DialogStart{FolderBeside(view_.PathText(other)), {}}
                              : folders     ? DialogStart{FolderDialogStart(typed), {}}
                                            : FileDialogStart(typed);
    std::optional<std::string> chosen =
        view_.ChoosePath(folders ? PathDialog::Folder : PathDialog::File, start);
    if (!chosen)
        return;
    // A closing separator makes the path mean that folder in a folder run,
    // even once it is empty or gone.
    if (folders && !NamePart(*chosen).empty())
        *chosen += FolderSeparator();
    view_.SetPathText(box, *chosen);
}

void WindowController::SaveClicked() {
    // The log as a run in progress would show it, had it made each copy at
    // once.
    CommitWaitingCopies(Host());
    // The file saved to last, or else the folder that holds path 1: beside
    // what was compared, and never inside a folder that a run keeps in step.
    const DialogStart start = lastSaved_.empty()
                                  ? DialogStart{FolderBeside(view_.PathText(PathBox::Path1)), {}}
                                  : FileDialogStart(lastSaved_);
    // The dialog has given a name typed without an extension the selected
    // file type's.
    const std::optional<std::string> chosen = view_.ChoosePath(PathDialog::SaveLog, start);
    if (!chosen)
        return;
    lastSaved_ = *chosen;
    // A file of that name may be a note of the user's: it is replaced only
    // when the user says so, and kept in the trash even then.
    if (platform::WhatPathNames(*chosen) == platform::PathTarget::File &&
        !view_.AskYesNo(NamePart(*chosen) + " 已存在。\n要替换它吗？", "确认另存为"))
        return;
    // The whole pane, text waiting to show included, as it is now, as plain
    // text or as a Rich Text Format document by the name's extension.
    const platform::WriteOutcome outcome =
        SaveLogText(*chosen, view_.LogText(), view_.LogFontHalfPoints(),
                    platform::ReplacingFile::OldFile::Kept);
    if (!outcome.Written())
        view_.ShowStandardError(SaveFailureMessage(outcome, *chosen));
}

std::string WindowController::HelpPath() const {
    return FolderPart(view_.ProgramPath()) + HelpFileName;
}

void WindowController::OpenOrShow(const std::string& target, bool webAddress,
                                  const std::string& failure) {
    const bool opened = webAddress ? view_.OpenWebAddress(target) : view_.OpenFile(target);
    // On a line of its own, the path or address is easy to select whole.
    if (!opened)
        view_.ShowWarning(failure + '\n' + target, SystemPromptCaption());
}

void WindowController::HelpClicked() {
    const std::string help = HelpPath();
    // A folder of that name is no help file.
    if (platform::WhatPathNames(help) == platform::PathTarget::File) {
        OpenOrShow(help, false, "无法打开以下文件：");
        return;
    }
    // Few desktops other than Windows open compiled help: the user guide
    // installed with the program opens in the browser instead.
    const std::string guide = view_.InstalledUserGuide();
    if (!guide.empty()) {
        OpenOrShow(guide, false, "无法打开浏览器。请在浏览器中打开以下文件：");
        return;
    }
    view_.ShowWarning("没找到以下文件：" + help, SystemPromptCaption());
}

void WindowController::WebClicked() {
    if (webPage_.empty())
        return;
    OpenOrShow(webPage_, true, "无法打开浏览器。请在浏览器中打开以下网址：");
}

} // namespace mirvex::frontend
