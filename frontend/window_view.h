#pragma once

#include "date_text.h"
#include "dialog_start.h"
#include "run_host.h"
#include "status_counts.h"

#include <chrono>
#include <optional>
#include <string>

namespace mirvex::frontend {

// The form's radio groups, whose items stand for the run's settings in the
// order the form lists them.
enum class RadioGroup {
    Scope,  // 单个文件, 文件夹
    Method, // by date, by size
    Sync,   // older or smaller wins, newer or larger wins, only into path 2
};

// The form's check boxes, and the menu's 保留被替换的文件.
enum class CheckBox { TwoWay, IncludeSubfolders, AutoCreateFolders, AutoSync, KeepReplaced };

enum class PathBox { Path1, Path2 };

// The dialogs that choose a path: a file to compare, a folder to compare,
// and the file the log is saved to.
enum class PathDialog { File, Folder, SaveLog };

// What the window controller needs from a window, whatever draws it: the
// form's controls as they stand, the results pane, the status bar and the
// desktop's dialogs. Each window (the Qt one, the native Windows one, a
// test's) implements it, as a program that runs the engine implements its
// host. Texts and paths are UTF-8; a path box's text is a path's bytes.
class WindowView {
public:
    virtual ~WindowView() = default;

    // The form, read at the moment a run needs it.
    virtual std::string PathText(PathBox box) = 0;
    virtual void SetPathText(PathBox box, const std::string& path) = 0;
    // The checked item of a group in the form's order; -1 when none is.
    virtual int CheckedItem(RadioGroup group) = 0;
    virtual bool IsTicked(CheckBox box) = 0;

    // The results pane: the run log, its whole text (text still waiting to
    // show included) and its font's size in half points.
    virtual RunLog& Log() = 0;
    // Empties the pane for 清空记录: a step the user may undo in the pane
    // where it keeps a history of edits (a run's start clears it for good).
    virtual void ClearLogByUser() { Log().ClearLog(); }
    virtual std::string LogText() = 0;
    virtual int LogFontHalfPoints() = 0;

    // Handles every input event that is pending, without waiting for more.
    virtual void HandlePendingInput() = 0;

    // Run, and the commands that never overlap with it (预览, 撤销上次同步).
    virtual void SetRunCommandsEnabled(bool enabled) = 0;
    // Run alone.
    virtual void SetRunButtonEnabled(bool enabled) = 0;

    // The status bar: the state panel's word, the counts panel (its text
    // made to fit by RunCountsText, its tip RunCountsSentence), the counts
    // panel at rest, and one text across the whole bar in place of them.
    virtual void ShowRunState(const std::string& word) = 0;
    virtual void ShowRunCounts(const RunCounts& counts) = 0;
    virtual void ShowCountsAtRest(const std::string& word) = 0;
    virtual void ShowStatusMessage(const std::string& text) = 0;
    // Asks for WindowController::ShowDueCounts after `delay`, once; a later
    // request or a cancel replaces an earlier one.
    virtual void ShowCountsLater(std::chrono::milliseconds delay) = 0;
    virtual void CancelCountsLater() = 0;

    // Shows the dialog opened at `start`; the path chosen, with the system's
    // own separators, or nothing on cancel.
    virtual std::optional<std::string> ChoosePath(PathDialog dialog, const DialogStart& start) = 0;
    // The warning box: text, caption, an OK button; its text can be copied.
    virtual void ShowWarning(const std::string& text, const std::string& caption) = 0;
    // The program's error box, for an error's message (an empty one for an
    // error that carries none) or for whole sentences shown as they are.
    virtual void ShowStandardError(const std::string& message) = 0;
    virtual void ShowStandardErrorText(const std::string& text) = 0;
    // A yes/no question with 否 the default (Enter and Esc answer no);
    // true for 是.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // The undo question, showing the run it would take; true for 撤销.
    virtual bool UndoConfirmed(const std::string& description) = 0;
    virtual void ShowAboutBox() = 0;
    // Opens a file or a web address with the program associated with it;
    // false when none could be started.
    virtual bool OpenFile(const std::string& path) = 0;
    virtual bool OpenWebAddress(const std::string& address) = 0;

    // The full path of the running executable.
    virtual std::string ProgramPath() = 0;
    // The user guide installed with the program (an HTML page), where this
    // system installs it; empty when there is none.
    virtual std::string InstalledUserGuide() = 0;
    // The user's regional settings as the system gives them now.
    virtual DateTextSettings ReadRegionalSettings() = 0;

    // Closes the main window as the user's close would: the view asks
    // WindowController::CloseRequested, and the program ends.
    virtual void CloseWindow() = 0;
};

} // namespace mirvex::frontend
