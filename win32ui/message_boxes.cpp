/*
 * Shows the window's modal boxes over the given owner and, where there is a choice, turns the
 * button pressed into a bool. Each box gets its texts converted to wide strings and blocks until
 * it is answered. Both questions count only the affirmative button as yes, so a dismissal or a box
 * that fails to open reads as no.
 */
#include "message_boxes.h"

#include "wide_text.h"
#include "window_controller.h"

#include <commctrl.h>

#include <array>

namespace mirvex::win32ui {

namespace {

constexpr int kUndoButton = 100;

} // namespace

std::string ApplicationTitle() {
    return "文件和文件夹同步工具Mirvex";
}

void WarningBox(HWND owner, const std::string& text, const std::string& caption) {
    MessageBoxW(owner, platform::Wide(text).c_str(), platform::Wide(caption).c_str(),
                MB_OK | MB_ICONWARNING);
}

void ErrorBox(HWND owner, const std::string& text) {
    MessageBoxW(owner, platform::Wide(text).c_str(), platform::Wide(ApplicationTitle()).c_str(),
                MB_OK | MB_ICONERROR);
}

bool UndoQuestion(HWND owner, const std::string& description) {
    const std::wstring caption = platform::Wide(frontend::UndoCaption());
    const std::wstring text = platform::Wide(description);
    const std::array<TASKDIALOG_BUTTON, 2> buttons{{{kUndoButton, L"撤销"}, {IDCANCEL, L"取消"}}};
    // config holds only pointers, so caption, text and buttons must stay alive until
    // TaskDialogIndirect returns.
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = caption.c_str();
    config.pszMainIcon = TD_INFORMATION_ICON;
    config.pszContent = text.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = IDCANCEL;
    // Escape or closing the dialog reports IDCANCEL, which differs from kUndoButton, so the answer
    // is false.
    int pressed = IDCANCEL;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        return false;
    return pressed == kUndoButton;
}

bool YesNoQuestion(HWND owner, const std::string& text, const std::string& caption) {
    return MessageBoxW(owner, platform::Wide(text).c_str(), platform::Wide(caption).c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

} // namespace mirvex::win32ui
