#pragma once

#include "forwarding_host.h"
#include "run_status.h"
#include "ui_UMain.h"
#include "window_controller.h"
#include "window_view.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QCloseEvent;
class QDialog;
class QFileDialog;
class QLineEdit;
class QRadioButton;
class TAboutBox;

// The help file, expected in the folder of the program's own executable.
using mirvex::frontend::HelpFileName;

// The main window: the path boxes, the options of a run, the command buttons
// and the results pane, drawn with Qt over the window's controller, which
// holds its rules. It is the engine's host, forwarding each call to the
// controller, so that a window made for a test can watch what the engine
// is told; each setting is read from its control at the moment the engine
// asks for it, and the results pane is the run log.
class TFrmMain : public QMainWindow,
                 public Ui::TFrmMain,
                 public mirvex::ForwardingHost,
                 public mirvex::frontend::WindowView {
    Q_OBJECT

public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    // The dialogs of the browse buttons (a file, or a folder when the run
    // compares folders) and of Save. They live as long as the window, so
    // the save dialog keeps the file type last selected.
    QFileDialog* OpenDlg;
    QFileDialog* FolderDlg;
    QFileDialog* SaveDlg;

    // The About box the About command shows; it is created after the window.
    void SetAboutBox(TAboutBox* box) { aboutBox_ = box; }

    // What the commands ask of the desktop. Each starts as the real service;
    // tests put their own in its place.
    //
    // Shows a file dialog modally and gives its result (QDialog::Accepted
    // when a file or folder was chosen).
    std::function<int(QFileDialog& dialog)> ExecFileDialog;
    // The warning box: the text, the caption, an exclamation-mark icon and
    // an OK button, modal to the whole application. Its text can be selected
    // with the mouse and copied, paths included.
    std::function<void(const QString& text, const QString& caption)> WarningBox;
    // Opens a document or a web address with the program associated with
    // it; false when no such program could be started.
    std::function<bool(const QUrl& target)> OpenWithShell;
    // The full path of the running executable.
    std::function<QString()> ExecutablePath;
    // Asks before an undo, showing the description of the run it would
    // take; true when the user chose to undo it.
    std::function<bool(const QString& description)> ConfirmUndo;

    // The help file's path: the folder part of the executable's path with
    // the help file's name right after it.
    QString HelpPath() const;

    // The address the Web command opens in the browser; the command is
    // hidden when there is none. The window starts with the address the
    // build was given (MIRVEX_WEB_PAGE), none by default.
    void SetWebPage(const QString& address);

    // The results pane: the run log the engine writes to, and the view's.
    mirvex::RunLog& Log() override;

    // mirvex::frontend::WindowView
    std::string PathText(mirvex::frontend::PathBox box) override;
    void SetPathText(mirvex::frontend::PathBox box, const std::string& path) override;
    int CheckedItem(mirvex::frontend::RadioGroup group) override;
    bool IsTicked(mirvex::frontend::CheckBox box) override;
    void ClearLogByUser() override;
    std::string LogText() override;
    int LogFontHalfPoints() override;
    // Handles every input event that is pending, without waiting for more:
    // what a yield does once its interval has passed.
    void HandlePendingInput() override;
    void SetRunCommandsEnabled(bool enabled) override;
    void SetRunButtonEnabled(bool enabled) override;
    void ShowRunState(const std::string& word) override;
    void ShowRunCounts(const mirvex::frontend::RunCounts& counts) override;
    void ShowCountsAtRest(const std::string& word) override;
    void ShowStatusMessage(const std::string& text) override;
    void ShowCountsLater(std::chrono::milliseconds delay) override;
    void CancelCountsLater() override;
    std::optional<std::string> ChoosePath(mirvex::frontend::PathDialog dialog,
                                          const mirvex::frontend::DialogStart& start) override;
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
    mirvex::DateTextSettings ReadRegionalSettings() override;
    void CloseWindow() override { close(); }

public slots:
    void MnuExitClick();
    void BtnDir1Click();
    void BtnDir2Click();
    void MnuAboutClick();
    void MnuWebClick();
    void MnuContentClick();
    void BtnSaveClick();
    void BtnRunClick();
    void BtnClearClick();
    void BtnStopClick();
    void MnuUndoClick();
    void MnuPreviewClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Shows `dialog` opened at `start`; gives the path chosen, or nothing
    // on cancel.
    std::optional<QString> ChooseIn(QFileDialog& dialog,
                                    const mirvex::frontend::DialogStart& start);
    // Opens `target` with its program, as OpenWithShell does.
    bool Open(const QUrl& target);

    mirvex::frontend::WindowController controller_;
    // The items of the radio groups whose settings a walk reads at every
    // pair, in order, found once.
    QList<QRadioButton*> scopeItems_, methodItems_, syncItems_;
    TAboutBox* aboutBox_ = nullptr;
    RunStatus* status_ = nullptr;
};

// The filter entry of the file dialog, which offers every file.
QString AllFilesFilter();
