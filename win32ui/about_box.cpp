/*
 * Builds a modal dialog from an empty in-memory template and fills it with controls when
 * WM_INITDIALOG arrives, because only then is there a window to ask for its DPI. ShowAboutBox
 * holds the font and icon handles on its stack and passes their address as the dialog's init
 * parameter; the procedure keeps it in DWLP_USER, Build fills it in, and WM_DESTROY frees both.
 * The order inside Build matters: the font comes before the line height, and both before the
 * labels that use them.
 */
#include "about_box.h"

#include "form_font.h"

#include <algorithm>
#include <array>
#include <vector>

namespace mirvex::win32ui {

namespace {

constexpr int kClientWidth = 432;
constexpr int kClientHeight = 230;

struct AboutLabel {
    const wchar_t* text;
    int x, y, width, height;
};

// Inside the panel, which stands at (8, 8).
constexpr std::array kLabels{
    AboutLabel{L"文件和文件夹同步工具", 88, 16, 120, 12},
    AboutLabel{L"Mirvex  Compare and synchronization Tools", 88, 40, 300, 12},
    AboutLabel{L"版本号1.0  Version  1.0", 88, 64, 138, 12},
    AboutLabel{L"版权所有 (C) Mirvex 开发者", 8, 88, 252, 12},
    AboutLabel{L"Copyright (C) the Mirvex developers", 8, 112, 276, 12},
};

// The controls only borrow these handles, so they must last as long as the controls use them.
struct AboutState {
    HFONT font = nullptr;
    HICON icon = nullptr;
};

HWND Child(HWND dialog, const wchar_t* type, const wchar_t* text, DWORD style, DWORD exStyle,
           int id, RECT place) {
    return CreateWindowExW(exStyle, type, text, WS_CHILD | WS_VISIBLE | style, place.left,
                           place.top, place.right - place.left, place.bottom - place.top, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

void Build(HWND dialog, AboutState& state) {
    const UINT dpi = GetDpiForWindow(dialog);
    auto at = [dpi](int x, int y, int width, int height) {
        // Both edges are scaled rather than the size, so items that share an edge in the design
        // still share it after rounding.
        return RECT{Scaled(x, dpi), Scaled(y, dpi), Scaled(x + width, dpi),
                    Scaled(y + height, dpi)};
    };
    // The client area of the form's size, centred on the owner.
    RECT frame = at(0, 0, kClientWidth, kClientHeight);
    // Grows the client rectangle by the borders and caption; left and top go negative, so the size
    // below is a difference of edges.
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)),
                             FALSE, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)),
                             dpi);
    RECT owner{};
    GetWindowRect(GetWindow(dialog, GW_OWNER), &owner);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    SetWindowPos(dialog, nullptr, owner.left + (owner.right - owner.left - width) / 2,
                 owner.top + (owner.bottom - owner.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    state.font = MakeFormFont(dpi);
    TEXTMETRICW metrics{};
    HDC dc = GetDC(dialog);
    // The font must be selected into the DC to be measured, and the DC gets its old font back
    // before its release.
    HGDIOBJ before = SelectObject(dc, state.font);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, before);
    ReleaseDC(dialog, dc);
    const int lineHeight = metrics.tmHeight;

    // The panel is a sibling of the labels and icon, not their parent, hence the 8 added to their
    // places below.
    Child(dialog, L"STATIC", L"", SS_SUNKEN, 0, -1, at(8, 8, 417, 193));
    const int iconSize = Scaled(41, dpi);
    state.icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"IDI_ICON1", IMAGE_ICON, iconSize, iconSize, 0));
    HWND icon = Child(dialog, L"STATIC", L"", SS_ICON | SS_REALSIZECONTROL, 0, -1,
                      at(8 + 24, 8 + 24, 41, 41));
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(state.icon), 0);
    for (const AboutLabel& label : kLabels) {
        // `lineHeight` is already in device pixels and is not scaled: a label from 24 to 36 with a
        // 16 pixel line ends at 40.
        RECT place = at(8 + label.x, 8 + label.y, label.width, label.height);
        // Tall enough for the font's whole line.
        place.bottom = std::max(place.bottom, place.top + lineHeight);
        HWND shown = Child(dialog, L"STATIC", label.text, SS_LEFT | SS_NOPREFIX, 0, -1, place);
        SendMessageW(shown, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    }
    HWND ok = Child(dialog, L"BUTTON", L"确认", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, IDOK,
                    at(183, 204, 75, 25));
    SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    SetFocus(ok);
}

INT_PTR CALLBACK AboutProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that come before WM_INITDIALOG.
    auto* state = reinterpret_cast<AboutState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        Build(dialog, *reinterpret_cast<AboutState*>(lParam));
        // The focus is set: the system is not to set it again.
        return FALSE;
    case WM_COMMAND:
        // Esc and the caption's close button arrive as IDCANCEL.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_DESTROY:
        if (state != nullptr) {
            DeleteObject(state->font);
            DestroyIcon(state->icon);
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

void ShowAboutBox(HWND owner) {
    // An empty dialog template: the controls are placed in pixels once the
    // dialog knows its screen.
    std::vector<WORD> templ(64, 0);
    auto* head = reinterpret_cast<DLGTEMPLATE*>(templ.data());
    head->style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    head->cdit = 0;
    head->cx = 288;
    head->cy = 153;
    // The variable part follows the fixed head directly: menu, class, title. The head takes 9
    // words, the two zeros 2, and the title's 5 characters with their terminator 6, so 17 of the
    // 64 are used; a longer title must still fit.
    WORD* tail = reinterpret_cast<WORD*>(head + 1);
    *tail++ = 0; // no menu
    *tail++ = 0; // the dialog class
    for (const wchar_t* title = L"关于本软件"; *title != L'\0'; ++title)
        *tail++ = static_cast<WORD>(*title);
    *tail = 0;
    AboutState state;
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), head, owner, AboutProcedure,
                            reinterpret_cast<LPARAM>(&state));
}

} // namespace mirvex::win32ui
