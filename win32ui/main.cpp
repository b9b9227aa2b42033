// mirvex.exe: the window on Windows.

#include "error_text.h"
#include "main_window.h"
#include "message_boxes.h"

#include <commctrl.h>
#include <objbase.h>

#include <exception>

// Sets up COM and the common controls, creates the main window, shows it and runs its message
// loop, whose result becomes the exit status. The window lives inside the try block, so it is gone
// before CoUninitialize runs; an exception that reaches this level is shown in a box and gives
// status 1.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    using namespace mirvex::win32ui;
    // The file dialogs are COM objects of the shell, for this thread alone.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    int status = 0;
    try {
        MainWindow window(true);
        if (!window.Created()) {
            ErrorBox(nullptr, mirvex::ErrorReportText("无法创建程序的窗口"));
            return 1;
        }
        window.Show(show);
        status = window.RunMessageLoop();
    } catch (const std::exception& error) {
        ErrorBox(nullptr, mirvex::ErrorReportText(error.what()));
        status = 1;
    } catch (...) {
        ErrorBox(nullptr, mirvex::ErrorReportText(std::string()));
        status = 1;
    }
    CoUninitialize();
    return status;
}
