// The driver of bench/win32_window_bench.sh: the native window on Windows,
// driven in this process as the window's tests drive it.
//
//   win32_window_bench run PATH1 PATH2 LOG
//       One run with the window's defaults: the two paths typed in, Run
//       pressed. Prints "run_seconds S" (Run pressed to Run returned) and
//       "yield_longest_ms M" (the longest time between two handlings of
//       input during the run), and writes the pane's text to LOG.
//   win32_window_bench pane LINES BATCH
//       LINES log lines appended to the window's results pane, BATCH lines
//       at a time, each batch shown before the next. Prints
//       "pane_seconds S".
//   win32_window_bench append LINES BATCH CLASS
//       LINES log lines appended to a control of CLASS (RICHEDIT50W or
//       EDIT), BATCH lines at a time, each batch shown before the next, as
//       the results pane would. Prints "append_seconds S".

#include "main_window.h"
#include "wide_text.h"

#include <commctrl.h>
#include <objbase.h>
#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

void PumpMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int Run(const char* path1, const char* path2, const char* logFile) {
    using namespace mirvex::win32ui;
    Clock::time_point lastInput{};
    Clock::duration longest{};
    WindowSeams seams;
    seams.atPendingInput = [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - lastInput);
        lastInput = now;
    };
    seams.messageBox = [](const std::string& caption, const std::string& text) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    };
    MainWindow window(false, seams);
    if (!window.Created()) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    window.Show(SW_SHOWNORMAL);
    PumpMessages();
    SetWindowTextW(window.Control(kPath1), mirvex::platform::Wide(path1).c_str());
    SetWindowTextW(window.Control(kPath2), mirvex::platform::Wide(path2).c_str());
    const Clock::time_point start = Clock::now();
    lastInput = start;
    SendMessageW(window.Control(kRun), BM_CLICK, 0, 0);
    const Clock::time_point end = Clock::now();
    longest = std::max(longest, end - lastInput);
    std::printf("run_seconds %.3f\nyield_longest_ms %.1f\n", Seconds(end - start),
                Seconds(longest) * 1000);
    std::ofstream(logFile, std::ios::binary) << window.Pane().Text();
    return 0;
}

int Pane(int lines, int batch) {
    using namespace mirvex::win32ui;
    MainWindow window(false);
    if (!window.Created()) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    window.Show(SW_SHOWNORMAL);
    PumpMessages();
    const Clock::time_point start = Clock::now();
    for (int i = 1; i <= lines; ++i) {
        window.Pane().AppendText("文件1名称：照片\\2023\\春节" + std::to_string(i) + ".jpg\n");
        if (i % batch == 0 || i == lines) {
            window.Pane().Flush();
            PumpMessages();
        }
    }
    std::printf("pane_seconds %.3f\n", Seconds(Clock::now() - start));
    return 0;
}

int Append(int lines, int batch, const char* type) {
    LoadLibraryW(L"msftedit.dll");
    HWND top = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                               nullptr, nullptr, nullptr);
    const bool rich = std::string(type) != "EDIT";
    HWND edit = CreateWindowExW(0, rich ? MSFTEDIT_CLASS : L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL,
                                0, 0, 549, 417, top, nullptr, nullptr, nullptr);
    if (top == nullptr || edit == nullptr) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    SendMessageW(edit, rich ? EM_EXLIMITTEXT : EM_SETLIMITTEXT, 0, rich ? 0x7FFFFFFE : 0);
    ShowWindow(top, SW_SHOW);
    const std::wstring lineBreak = rich ? L"\r" : L"\r\n";
    const Clock::time_point start = Clock::now();
    std::wstring chunk;
    for (int i = 1; i <= lines; ++i) {
        chunk += L"文件1名称：照片\\2023\\春节" + std::to_wstring(i) + L".jpg" + lineBreak;
        if (i % batch != 0 && i != lines)
            continue;
        const LRESULT end = GetWindowTextLengthW(edit);
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(chunk.c_str()));
        SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        chunk.clear();
        PumpMessages();
    }
    std::printf("append_seconds %.3f\n", Seconds(Clock::now() - start));
    DestroyWindow(top);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "run" && argc == 5)
        return Run(argv[2], argv[3], argv[4]);
    if (mode == "pane" && argc == 4)
        return Pane(std::atoi(argv[2]), std::max(1, std::atoi(argv[3])));
    if (mode == "append" && argc == 5)
        return Append(std::atoi(argv[2]), std::max(1, std::atoi(argv[3])), argv[4]);
    std::fprintf(stderr,
                 "usage: %s run PATH1 PATH2 LOG | pane LINES BATCH | append LINES BATCH CLASS\n",
                 argv[0]);
    return 2;
}
