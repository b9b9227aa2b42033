#pragma once

#include "run_host.h"

#include "windows_api.h"

#include <string>

namespace mirvex::win32ui {

// The results pane: a multi-line, word-wrapped RichEdit control in plain
// text mode that the user may edit, and the run log the engine writes to.
// Appending to the control costs far more than the engine spends on a
// line, so appended text waits and shows at the next Flush (the window
// flushes on a short timer and whenever it handles input during a run).
// Tab leaves the pane for the next control, as elsewhere on the form.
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
    bool Pending() const { return !pending_.empty(); }
    // The whole text, the text waiting included, with '\n' for each line
    // break.
    std::string Text() const;

private:
    // The control's own text as it shows now.
    std::wstring Shown() const;
    long ShownLength() const;
    void ShowTopLineWhole();

    HWND edit_;
    std::string pending_;
};

} // namespace mirvex::win32ui
