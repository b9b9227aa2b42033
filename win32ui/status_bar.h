#pragma once

#include "status_counts.h"

#include "windows_api.h"

#include <string>

namespace mirvex::win32ui {

// The status bar: the state panel (50 pixels), the counts panel (260
// pixels, its exact counts in a tip) and the authorship panel, or one text
// across the whole bar in place of them.
class StatusBar {
public:
    StatusBar(HWND parent, int id);
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;

    HWND Control() const { return bar_; }
    // Lays the panels out again for the window's width and `dpi`, and
    // fits the counts to the counts panel anew.
    void Place(UINT dpi);
    int Height() const;

    void ShowState(const std::string& word);
    void ShowCounts(const frontend::RunCounts& counts);
    void ShowCountsAtRest(const std::string& word);
    void ShowMessage(const std::string& text);

    // A panel's text as it shows (0 the state, 1 the counts, 2 the
    // authorship), or the text across the bar when `panel` is -1.
    std::string PanelText(int panel) const;
    std::string CountsTip() const { return tip_; }

private:
    void SetPanel(int panel, const std::string& text);
    void SetTip(const std::string& tip);
    // The counts, spaced when that fits the panel, packed otherwise.
    std::string FittedCounts(const frontend::RunCounts& counts) const;

    HWND bar_;
    HWND tips_;
    // The panels' texts, set again whenever the panels are laid out anew.
    std::string panels_[3];
    std::string tip_;
    bool countsShown_ = false;
    frontend::RunCounts counts_;
};

} // namespace mirvex::win32ui
