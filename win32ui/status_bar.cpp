/*
 * Drives a system status bar with three panels and a tooltip over the middle one. The text last
 * set for each panel is kept in panels_, and the last counts in counts_, so that Place can refit
 * and redraw them after a change of width or DPI. Counts are measured against the panel's real
 * width, which is why the parts must be set before the counts are fitted. Showing a resting word
 * drops the counts, and later layouts then repeat that word.
 */
#include "status_bar.h"

#include "form_font.h"
#include "wide_text.h"

#include <commctrl.h>

#include <array>

namespace mirvex::win32ui {

namespace {

constexpr int kStatePanelWidth = 50;
constexpr int kCountsPanelWidth = 260;

std::string Authorship() {
    return "版权所有 (C) Mirvex 开发者";
}

} // namespace

StatusBar::StatusBar(HWND parent, int id)
    : bar_(CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr)),
      tips_(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent,
                            nullptr, GetModuleHandleW(nullptr), nullptr)) {
    // The pair of hwnd and uId identifies the tool, so Place and SetTip must use the same values
    // to reach it. TTF_SUBCLASS lets the tooltip watch the bar's mouse messages itself, with no
    // relaying. Its rectangle stays empty until Place sets it.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = bar_;
    tool.uId = 1;
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    panels_[0] = frontend::ReadyText();
    panels_[1] = frontend::IdleText();
    panels_[2] = Authorship();
    Place(USER_DEFAULT_SCREEN_DPI);
}

void StatusBar::Place(UINT dpi) {
    // The bar works out its own position and width from its parent on WM_SIZE, so the zero sizes
    // do not matter.
    SendMessageW(bar_, WM_SIZE, 0, 0);
    // These are right edges, not widths: before scaling, 50 and 50 + 260 = 310. The -1 runs the
    // last panel to the end of the bar.
    const std::array<int, 3> rightEdges{Scaled(kStatePanelWidth, dpi),
                                        Scaled(kStatePanelWidth + kCountsPanelWidth, dpi), -1};
    SendMessageW(bar_, SB_SETPARTS, rightEdges.size(), reinterpret_cast<LPARAM>(rightEdges.data()));
    RECT counts{};
    SendMessageW(bar_, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&counts));
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = bar_;
    tool.uId = 1;
    tool.rect = counts;
    SendMessageW(tips_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    if (countsShown_)
        panels_[1] = FittedCounts(counts_);
    for (int panel = 0; panel < 3; ++panel)
        SetPanel(panel, panels_[panel]);
}

int StatusBar::Height() const {
    RECT rect{};
    GetWindowRect(bar_, &rect);
    return rect.bottom - rect.top;
}

void StatusBar::SetPanel(int panel, const std::string& text) {
    panels_[panel] = text;
    SendMessageW(bar_, SB_SETTEXTW, static_cast<WPARAM>(panel),
                 reinterpret_cast<LPARAM>(platform::Wide(text).c_str()));
}

void StatusBar::SetTip(const std::string& tip) {
    tip_ = tip;
    const std::wstring wide = platform::Wide(tip);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = bar_;
    tool.uId = 1;
    tool.lpszText = const_cast<wchar_t*>(wide.c_str());
    SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::string StatusBar::FittedCounts(const frontend::RunCounts& counts) const {
    RECT panel{};
    SendMessageW(bar_, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&panel));
    // The panel's sunken edge and the bar's own inset stand on both sides.
    const int room = panel.right - panel.left - 4 * GetSystemMetrics(SM_CXEDGE);
    const std::string spaced = frontend::RunCountsText(counts, true);
    HDC dc = GetDC(bar_);
    // A fresh DC does not carry the bar's font, so it is selected for measuring, and the old one
    // is put back before the release.
    HGDIOBJ before =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(bar_, WM_GETFONT, 0, 0)));
    const std::wstring wide = platform::Wide(spaced);
    SIZE extent{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    SelectObject(dc, before);
    ReleaseDC(bar_, dc);
    return extent.cx <= room ? spaced : frontend::RunCountsText(counts, false);
}

void StatusBar::ShowState(const std::string& word) {
    SetPanel(0, word);
}

void StatusBar::ShowCounts(const frontend::RunCounts& counts) {
    counts_ = counts;
    countsShown_ = true;
    SetPanel(1, FittedCounts(counts));
    SetTip(frontend::RunCountsSentence(counts));
}

// Clearing countsShown_ keeps the next Place from replacing the word with old counts.
void StatusBar::ShowCountsAtRest(const std::string& word) {
    countsShown_ = false;
    SetPanel(1, word);
    SetTip({});
}

void StatusBar::ShowMessage(const std::string& text) {
    SendMessageW(bar_, SB_SIMPLE, TRUE, 0);
    SendMessageW(bar_, SB_SETTEXTW, SB_SIMPLEID,
                 reinterpret_cast<LPARAM>(platform::Wide(text).c_str()));
}

std::string StatusBar::PanelText(int panel) const {
    const WPARAM part = panel < 0 ? SB_SIMPLEID : static_cast<WPARAM>(panel);
    // The low word holds the length in characters without the terminator, and the high word the
    // drawing style. The buffer has one extra character for the terminator, which the resize cuts
    // off again.
    const LRESULT length = LOWORD(SendMessageW(bar_, SB_GETTEXTLENGTHW, part, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(bar_, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return platform::Narrow(text);
}

} // namespace mirvex::win32ui
