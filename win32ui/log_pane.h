#pragma once

#include "run_host.h"

#include "windows_api.h"

#include <chrono>
#include <string>

namespace mirvex::win32ui {

// The results pane: a multi-line, word-wrapped RichEdit control in plain
// text mode that the user may edit, and the run log the engine writes to.
// Appending to the control costs far more than the engine spends on a
// line, and mostly by the append rather than by its length: appended text
// waits and shows in batches (the window shows it when a run handles input,
// at most ten times a second, and when a command ends). Tab leaves the pane
// for the next control, as elsewhere on the form.
class LogPane : public RunLog {
public:
    // Creates the control as a child of `parent`, saying "就绪" as the form
    // does.
    LogPane(HWND parent, int id);
    LogPane(const LogPane&) = delete;
    LogPane& operator=(const LogPane&) = delete;

    HWND Control() const { return edit_; }

    // RunLog
    bool AtLineStart() const override;
    void AppendText(const std::string& text) override;
    void ClearLog() override;

    // Shows the text waiting, keeping the user's selection unless the caret
    // stood at the end, where it stays, in view.
    void Flush();
    // The same, once kShowInterval has passed since the text was last
    // shown.
    void FlushWhenDue();
    static constexpr std::chrono::milliseconds kShowInterval{100};
    bool Pending() const { return !pending_.empty(); }
    // The whole text, the text waiting included, with '\n' for each line
    // break.
    std::string Text() const;

private:
    // The control's own text as it shows now.
    std::wstring Shown() const;
    long ShownLength() const;
    void ShowPending();
    void ShowPendingUndrawn();
    void ShowTopLineWhole();

    HWND edit_;
    std::string pending_;
    std::chrono::steady_clock::time_point nextShow_;
};

} // namespace mirvex::win32ui
