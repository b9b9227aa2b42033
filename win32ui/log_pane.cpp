#include "log_pane.h"

#include "wide_text.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>

namespace mirvex::win32ui {

namespace {

// A plain-text RichEdit says "\r" for each line break: the log writes "\n".
std::wstring ForControl(const std::string& text) {
    std::wstring wide = platform::Wide(text);
    std::replace(wide.begin(), wide.end(), L'\n', L'\r');
    return wide;
}

// The control asks for every key, Tab included: Tab and Shift+Tab go on to
// the dialog manager instead, to move the focus as on the rest of the form.
LRESULT CALLBACK PassTabOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR) {
    if (message == WM_GETDLGCODE) {
        LRESULT code = DefSubclassProc(window, message, wParam, lParam);
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB)
            code &= ~(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTTAB);
        return code & ~DLGC_WANTTAB;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

HWND CreatePane(HWND parent, int id) {
    // Once, for the life of the program: the control's class lives there.
    static const HMODULE richEdit = LoadLibraryW(L"msftedit.dll");
    (void)richEdit;
    HWND edit =
        CreateWindowExW(0, MSFTEDIT_CLASS, L"",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP |
                            ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
                        0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        GetModuleHandleW(nullptr), nullptr);
    if (edit == nullptr)
        return nullptr;
    // Plain text, as the log is; set while the control is still empty.
    SendMessageW(edit, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
    SendMessageW(edit, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    SetWindowSubclass(edit, PassTabOn, 0, 0);
    return edit;
}

} // namespace

LogPane::LogPane(HWND parent, int id) : edit_(CreatePane(parent, id)) {
    SetWindowTextW(edit_, L"就绪\r");
}

long LogPane::ShownLength() const {
    GETTEXTLENGTHEX how{GTL_NUMCHARS | GTL_PRECISE, 1200};
    return static_cast<long>(
        SendMessageW(edit_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0));
}

std::wstring LogPane::Shown() const {
    const long length = ShownLength();
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GETTEXTEX how{};
    how.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    how.flags = GT_DEFAULT;
    how.codepage = 1200;
    const LRESULT got = SendMessageW(edit_, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&how),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
    return text;
}

bool LogPane::AtLineStart() const {
    if (!pending_.empty())
        return pending_.back() == '\n';
    const long length = ShownLength();
    if (length == 0)
        return true;
    wchar_t last[2] = {};
    TEXTRANGEW range{{length - 1, length}, last};
    SendMessageW(edit_, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    return last[0] == L'\r' || last[0] == L'\n';
}

void LogPane::AppendText(const std::string& text) {
    pending_ += text;
}

void LogPane::ClearLog() {
    pending_.clear();
    SetWindowTextW(edit_, L"");
}

void LogPane::FlushWhenDue() {
    if (!pending_.empty() && std::chrono::steady_clock::now() >= nextShow_)
        Flush();
}

void LogPane::Flush() {
    if (pending_.empty())
        return;
    const auto start = std::chrono::steady_clock::now();
    ShowPending();
    // However long the control takes to show a batch (it grows with the
    // text it holds), showing takes at most a fifth of a run's time.
    const auto end = std::chrono::steady_clock::now();
    nextShow_ =
        end + std::max<std::chrono::steady_clock::duration>(kShowInterval, (end - start) * 4);
}

void LogPane::ShowPending() {
    // Drawn once, when the text is in and scrolled.
    SendMessageW(edit_, WM_SETREDRAW, FALSE, 0);
    ShowPendingUndrawn();
    SendMessageW(edit_, WM_SETREDRAW, TRUE, 0);
    // The scroll bar, in the frame, too.
    RedrawWindow(edit_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
}

void LogPane::ShowPendingUndrawn() {
    const std::wstring text = ForControl(pending_);
    pending_.clear();
    CHARRANGE selection{};
    SendMessageW(edit_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    const long end = ShownLength();
    const bool followEnd = selection.cpMin == end && selection.cpMax == end;
    POINT scrolled{};
    if (!followEnd)
        SendMessageW(edit_, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    CHARRANGE atEnd{end, end};
    SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&atEnd));
    SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    if (followEnd) {
        SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
        ShowTopLineWhole();
        return;
    }
    SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    SendMessageW(edit_, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
}

void LogPane::ShowTopLineWhole() {
    // Scrolled to its end, the pane may show its top line cut in half. The
    // text ends in a line break: scrolling back to that line's top cuts only
    // the empty line the caret stands on.
    const LRESULT first = SendMessageW(edit_, EM_GETFIRSTVISIBLELINE, 0, 0);
    const LRESULT start = SendMessageW(edit_, EM_LINEINDEX, static_cast<WPARAM>(first), 0);
    POINTL at{};
    SendMessageW(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), start);
    RECT format{};
    SendMessageW(edit_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    if (at.y >= format.top)
        return;
    POINT scrolled{};
    SendMessageW(edit_, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    scrolled.y -= format.top - at.y;
    SendMessageW(edit_, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
}

std::string LogPane::Text() const {
    std::wstring shown = Shown();
    std::replace(shown.begin(), shown.end(), L'\r', L'\n');
    return platform::Narrow(shown) + pending_;
}

} // namespace mirvex::win32ui
