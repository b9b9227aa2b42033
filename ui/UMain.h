#pragma once

#include "run_host.h"
#include "run_status.h"
#include "ui_UMain.h"

#include <QElapsedTimer>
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
struct DialogStart;

// The help file, expected in the folder of the program's own executable.
inline constexpr char HelpFileName[] = "mirvex.chm";

// The main window: the path boxes, the options of a run, the command buttons
// and the results pane. It is the engine's host: each setting is read from
// its control at the moment the engine asks for it, and the results pane is
// the run log.
class TFrmMain : public QMainWindow, public Ui::TFrmMain, public mirvex::RunHost {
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

    // mirvex::RunHost
    std::string Path1() override;
    std::string Path2() override;
    std::optional<mirvex::RunScope> RunScope() override;
    bool TwoWay() override;
    bool IncludeSubfolders() override;
    bool AutoCreateFolders() override;
    std::optional<mirvex::ComparisonMethod> ComparisonMethod() override;
    std::optional<mirvex::SyncMethod> SyncMethod() override;
    bool AutoSync() override;
    bool ChangesAllowed() override { return !previewing_; }
    bool KeepReplacedFiles() override;
    const mirvex::DateTextSettings& RegionalSettings() override;
    mirvex::RunLog& Log() override;
    bool StopRequested() override { return stopRequested_; }
    void SetStopRequested(bool requested) override { stopRequested_ = requested; }
    void Yield() override;
    void SetRunEnabled(bool enabled) override;
    void PairCompared() override;
    void CopyFinished(bool tookPlace) override;
    void StepFailed() override;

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
    // Handles every input event that is pending, without waiting for more:
    // what a yield does once its interval has passed.
    void HandlePendingInput();
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Runs a command of the engine with the status bar counting from the
    // moment the engine disables Run, and gives the message of the error
    // that ended it, if any. The command tells whether Stop ended it. The
    // error is caught here rather than left to unwind through Qt's event
    // delivery, which is not built to pass exceptions.
    std::optional<std::string> RunCounted(const std::function<bool()>& command);
    // Runs the current options, as a preview (a dry run) or for real, with
    // any run queued behind it (always for real).
    void StartRun(bool preview);
    // Browsing for path 1 or path 2 (`box`; `other` is the other path's
    // box): the chosen path replaces the box's text, a folder's with a
    // trailing '/'; a cancelled dialog leaves it as it was.
    void BrowseInto(QLineEdit* box, const QLineEdit* other);
    // Shows `dialog` opened at `start`; gives the path chosen, or nothing
    // on cancel.
    std::optional<QString> ChooseIn(QFileDialog& dialog, const DialogStart& start);
    // Opens `target` with its program; when none can be started, says so
    // in the warning box and shows `shown` (the path or address) there for
    // the user to copy.
    void OpenOrShow(const QUrl& target, const QString& failure, const QString& shown);
    // Writes the whole pane to `path`, as plain text or as a Rich Text
    // Format document by the name's extension (saved_log.h); a failure goes
    // to the standard error box.
    void SaveLogTo(const QString& path);

    // The file last saved to, offered again the next time.
    QString lastSaved_;
    QString webPage_;
    bool stopRequested_ = false;
    // The items of the radio groups whose settings a walk reads at every
    // pair, in order, found once.
    QList<QRadioButton*> scopeItems_, methodItems_, syncItems_;
    // Since pending input was last handled at a yield.
    QElapsedTimer inputHandled_;
    // A run command is on the stack (a folder walk may be handling input at
    // one of its yields).
    bool running_ = false;
    // Run was clicked while a stopped run was still unwinding: the new run
    // starts once the old one has returned.
    bool runQueued_ = false;
    // The run on the stack is a preview, which may change nothing.
    bool previewing_ = false;
    // The window was asked to close during a run: it closes when the run
    // has returned.
    bool closeRequested_ = false;
    TAboutBox* aboutBox_ = nullptr;
    RunStatus* status_ = nullptr;
    // The user's regional settings, read when first needed and again after
    // the system reports a change of them.
    std::optional<mirvex::DateTextSettings> regional_;
};

// The filter entry of the file dialog, which offers every file.
QString AllFilesFilter();
