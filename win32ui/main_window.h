#pragma once

#include "form.h"
#include "log_pane.h"
#include "status_bar.h"
#include "window_controller.h"
#include "window_view.h"

#include "windows_api.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mirvex::win32ui {

// Where a test stands in for the user at the window's modal moments.
struct WindowSeams {
    // Answers the undo question in place of the dialog (true for 撤销).
    std::function<bool(const std::string& description)> confirmUndo;
    // Answers a yes/no question in place of the box (true for 是).
    std::function<bool(const std::string& text)> answerYesNo;
    // Called each time the window has handled the input pending at one of
    // a run's yields.
    std::function<void()> atPendingInput;
    // Takes a warning or error box's caption and text in place of the box.
    std::function<void(const std::string& caption, const std::string& text)> messageBox;
};

// The main window on Windows, drawn with the system's own controls: the
// form of UMain (its settings column, the results pane, the menu and the
// status bar) over the shared window controller, which decides what every
// command does. It is DPI aware per monitor: the form's pixels are scaled
// to the screen the window stands on.
class MainWindow : public frontend::WindowView {
public:
    // Creates the window, hidden. `quitOnDestroy` ends the thread's message
    // loop when the window is destroyed (the program's main window).
    explicit MainWindow(bool quitOnDestroy, WindowSeams seams = {});
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // False when the system could not create the window.
    bool Created() const { return window_ != nullptr; }
    HWND Handle() const { return window_; }
    HWND Control(ControlId id) const;
    LogPane& Pane() { return *pane_; }
    const StatusBar& Status() const { return *status_; }
    frontend::WindowController& Controller() { return controller_; }

    void Show(int how);
    // Dispatches one message as the window's message loop does: the keys
    // that move the focus and press buttons go to the dialog manager.
    void Dispatch(MSG& message);
    // The program's message loop, until the window has gone; the exit code.
    int RunMessageLoop();

    // WindowView
    std::string PathText(frontend::PathBox box) override;
    void SetPathText(frontend::PathBox box, const std::string& path) override;
    int CheckedItem(frontend::RadioGroup group) override;
    bool IsTicked(frontend::CheckBox box) override;
    RunLog& Log() override { return *pane_; }
    std::string LogText() override { return pane_->Text(); }
    int LogFontHalfPoints() override;
    void HandlePendingInput() override;
    void SetRunCommandsEnabled(bool enabled) override;
    void SetRunButtonEnabled(bool enabled) override;
    void ShowRunState(const std::string& word) override { status_->ShowState(word); }
    void ShowRunCounts(const frontend::RunCounts& counts) override { status_->ShowCounts(counts); }
    void ShowCountsAtRest(const std::string& word) override { status_->ShowCountsAtRest(word); }
    void ShowStatusMessage(const std::string& text) override { status_->ShowMessage(text); }
    void ShowCountsLater(std::chrono::milliseconds delay) override;
    void CancelCountsLater() override;
    std::optional<std::string> ChoosePath(frontend::PathDialog dialog,
                                          const frontend::DialogStart& start) override;
    void ShowWarning(const std::string& text, const std::string& caption) override;
    void ShowStandardError(const std::string& message) override;
    void ShowStandardErrorText(const std::string& text) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    bool UndoConfirmed(const std::string& description) override;
    void ShowAboutBox() override;
    bool OpenFile(const std::string& path) override;
    bool OpenWebAddress(const std::string& address) override;
    std::string ProgramPath() override;
    std::string InstalledUserGuide() override;
    DateTextSettings ReadRegionalSettings() override;
    void CloseWindow() override;

private:
    static LRESULT CALLBACK MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ContainerProcedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam);
    LRESULT Receive(UINT message, WPARAM wParam, LPARAM lParam);
    void Command(int id, int notification);
    void CreateForm();
    HMENU CreateMainMenu();
    void ApplyFont();
    // Places every part for the client area's size and the screen's DPI.
    void Layout();
    void PlaceColumnControls();
    void ScrollColumnTo(int position);
    void ScrollColumn(int request);
    // Scrolls the settings column so that `control` shows whole, with room
    // for the label or group caption above it.
    void ScrollIntoView(HWND control);
    void FocusChanged();
    // The client area at which the page holds the form exactly.
    SIZE FormClientSize();
    // The group's radio items move their Tab stop to the checked one.
    void KeepTabOnCheckedItem(ControlId clicked);
    LRESULT DefaultButton();
    void ShowBox(const std::string& caption, const std::string& text, bool error);
    int S(int pixels) const;
    // The height of a line of text in the form's font.
    int LineHeight() const;

    bool quitOnDestroy_;
    WindowSeams seams_;
    frontend::WindowController controller_;
    HWND window_ = nullptr;
    HWND tabs_ = nullptr;
    HWND page_ = nullptr;
    HWND column_ = nullptr;
    HWND paneGroup_ = nullptr;
    HMENU fileMenu_ = nullptr;
    std::map<int, HWND> controls_;
    std::unique_ptr<LogPane> pane_;
    std::unique_ptr<StatusBar> status_;
    HFONT font_ = nullptr;
    std::vector<HICON> icons_;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    FormPlacement placement_;
    int columnScroll_ = 0;
    HWND focused_ = nullptr;
    HWND focusBeforeDeactivation_ = nullptr;
};

} // namespace mirvex::win32ui
