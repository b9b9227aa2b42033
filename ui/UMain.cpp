#include "UMain.h"

#include "UAboutBox.h"
#include "dialog_start.h"
#include "log_pane.h"
#include "main_form_layout.h"
#include "mirvex_application.h"
#include "path_parts.h"
#include "path_text.h"
#include "radio_group_focus.h"
#include "regional_settings.h"
#include "run_command.h"
#include "saved_log.h"
#include "undo_question.h"
#include "undo_run.h"
#include "user_guide.h"
#include "window_placement.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <optional>

namespace {

// Qt's own save dialog, when the user picks another file type, replaces the
// extension of the name in the name box with the new entry's: "log.rtf"
// would become "log.txt". The name the user typed is the one to save under,
// whatever the entry (the name decides the format): it is noted as the user
// starts to pick an entry and put back once the entry is chosen.
class TypedNameKeeper : public QObject {
public:
    TypedNameKeeper(QFileDialog* dialog, QLineEdit* nameBox, QComboBox* typeBox)
        : QObject(dialog), nameBox_(nameBox) {
        // The entry is picked with the mouse or the keys, on the box itself
        // or in its drop-down list.
        typeBox->installEventFilter(this);
        typeBox->view()->installEventFilter(this);
        typeBox->view()->viewport()->installEventFilter(this);
        connect(dialog, &QFileDialog::filterSelected, this, [this] {
            if (noted_ && nameBox_->text() != typed_)
                nameBox_->setText(typed_);
            noted_ = false;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
            typed_ = nameBox_->text();
            noted_ = true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* nameBox_;
    QString typed_;
    bool noted_ = false;
};

void KeepTypedNameOnTypeChange(QFileDialog* dialog) {
    auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* typeBox = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (nameBox != nullptr && typeBox != nullptr)
        new TypedNameKeeper(dialog, nameBox, typeBox);
}

// The pane's font size in half points, as a document states it: the pane's
// text is sized in pixels, at 96 pixels to the inch (12 pixels are 9 points).
int FontHalfPoints(const QFont& font) {
    if (font.pixelSize() > 0)
        return font.pixelSize() * 72 * 2 / 96;
    return qRound(font.pointSizeF() * 2);
}

QFileDialog* MakeFileDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                            QFileDialog::FileMode fileMode) {
    auto* dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(fileMode);
    dialog->setSizeGripEnabled(true);
    return dialog;
}

// The extension a filter entry stands for: "txt" for "文本文件 (*.txt)".
QString FilterSuffix(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral(R"(\(\*\.([^ ()*]+)\))"));
    return pattern.match(filter).captured(1);
}

// A name typed without an extension gets the one of the file type selected
// when the dialog is accepted; a name with one keeps it.
void SuffixFollowsFileType(QFileDialog* dialog) {
    auto apply = [dialog](const QString& filter) {
        dialog->setDefaultSuffix(FilterSuffix(filter));
    };
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, apply);
    apply(dialog->selectedNameFilter());
}

// Puts `start` in place in `dialog`: its folder, and its name, or none. A
// name left in the name box from the last time would otherwise be chosen in
// place of the folder.
void OpenAt(QFileDialog& dialog, const DialogStart& start) {
    dialog.setDirectory(start.folder);
    if (!start.name.isEmpty()) {
        dialog.selectFile(QDir(start.folder).filePath(start.name));
    } else if (auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        nameBox->clear();
    }
}

} // namespace

QString AllFilesFilter() {
    return QStringLiteral("所有文件(*.*)");
}

namespace {

QList<QRadioButton*> RadioItems(const QGroupBox* group) {
    return group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

int CheckedIndex(const QList<QRadioButton*>& items) {
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->isChecked())
            return static_cast<int>(i);
    }
    return -1;
}

// The setting that the selected item of a radio group stands for, given the
// group's items and the settings they stand for, in order: none when no
// item is selected, or when the selected item stands for none of them.
template <typename Setting>
std::optional<Setting> SelectedSetting(const QList<QRadioButton*>& items,
                                       std::initializer_list<Setting> settings) {
    const int index = CheckedIndex(items);
    if (index < 0 || static_cast<std::size_t>(index) >= settings.size())
        return std::nullopt;
    return settings.begin()[index];
}

} // namespace

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent) {
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    // The form is laid out in pixels: its text is sized in pixels too, so the
    // two stay in step whatever the screen's logical resolution.
    QFont formFont = font();
    formFont.setPixelSize(12);
    setFont(formFont);
    QFont paneFont = Memo->font();
    paneFont.setPixelSize(12);
    Memo->setFont(paneFont);

    // The form's 862 x 478 client area below the menu bar, resizable from
    // there down to a size that fits small screens.
    new MainFormLayout(*this);

    // The file need not exist, but its folder must.
    OpenDlg = MakeFileDialog(this, QFileDialog::AcceptOpen, QFileDialog::AnyFile);
    OpenDlg->setNameFilter(AllFilesFilter());
    // Qt's "*.*" wants a dot in the name; the entry must also offer names
    // without one (README, Makefile), as it does where the filter comes from.
    // It is the dialog's only entry, so the list keeps showing every name.
    if (auto* model = OpenDlg->findChild<QFileSystemModel*>())
        model->setNameFilters({QStringLiteral("*")});
    // An existing folder, empty or not.
    FolderDlg = MakeFileDialog(this, QFileDialog::AcceptOpen, QFileDialog::Directory);
    FolderDlg->setOption(QFileDialog::ShowDirsOnly);
    // The saved file's format follows its name (saved_log.h): the file types
    // only give a name typed without an extension its extension.
    SaveDlg = MakeFileDialog(this, QFileDialog::AcceptSave, QFileDialog::AnyFile);
    SaveDlg->setNameFilters(
        {QStringLiteral("文本文件 (*.txt)"), QStringLiteral("RTF 文档 (*.rtf)")});
    SaveDlg->setOption(QFileDialog::DontConfirmOverwrite);
    SuffixFollowsFileType(SaveDlg);
    KeepTypedNameOnTypeChange(SaveDlg);

    ExecFileDialog = [](QFileDialog& dialog) { return dialog.exec(); };
    WarningBox = [this](const QString& text, const QString& caption) {
        QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
        box.setWindowModality(Qt::ApplicationModal);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.exec();
    };
    OpenWithShell = [](const QUrl& target) { return QDesktopServices::openUrl(target); };
    ExecutablePath = [] { return QCoreApplication::applicationFilePath(); };
    ConfirmUndo = [this](const QString& description) { return AskToUndo(this, description); };

    connect(MnuExit, &QAction::triggered, this, &TFrmMain::MnuExitClick);
    connect(BtnDir1, &QPushButton::clicked, this, &TFrmMain::BtnDir1Click);
    connect(BtnDir2, &QPushButton::clicked, this, &TFrmMain::BtnDir2Click);
    connect(MnuAbout, &QAction::triggered, this, &TFrmMain::MnuAboutClick);
    connect(MnuWeb, &QAction::triggered, this, &TFrmMain::MnuWebClick);
    connect(MnuContent, &QAction::triggered, this, &TFrmMain::MnuContentClick);
    connect(BtnSave, &QPushButton::clicked, this, &TFrmMain::BtnSaveClick);
    connect(BtnRun, &QPushButton::clicked, this, &TFrmMain::BtnRunClick);
    connect(BtnClear, &QPushButton::clicked, this, &TFrmMain::BtnClearClick);
    connect(BtnStop, &QPushButton::clicked, this, &TFrmMain::BtnStopClick);
    connect(MnuUndo, &QAction::triggered, this, &TFrmMain::MnuUndoClick);
    connect(MnuPreview, &QAction::triggered, this, &TFrmMain::MnuPreviewClick);

    scopeItems_ = RadioItems(RdFileCount);
    methodItems_ = RadioItems(GrpMethod);
    syncItems_ = RadioItems(RdGrpAMethod);

    SetWebPage(QStringLiteral(MIRVEX_WEB_PAGE));

    status_ = new RunStatus(StatusPanel1, StatusPanel2, StatusPanel3, StatusMessage, this);

    // Text typed at once goes into the first path box.
    EditDir1->setFocus();
    for (QGroupBox* group : {GrpMethod, RdGrpAMethod, RdFileCount})
        TabLandsOnCheckedItem(*group);

    // At the form's size (adjustSize would hold it to two thirds of the
    // screen), or smaller where that does not fit, wholly on the screen it
    // opens on, whatever the scale factor.
    resize(sizeHint());
    PlaceOnItsScreenWhenShown(*this);
    stopRequested_ = false;
}

TFrmMain::~TFrmMain() = default;

std::string TFrmMain::Path1() {
    return PathBytes(EditDir1->text());
}
std::string TFrmMain::Path2() {
    return PathBytes(EditDir2->text());
}
std::optional<mirvex::RunScope> TFrmMain::RunScope() {
    using mirvex::RunScope;
    return SelectedSetting(scopeItems_, {RunScope::FilePair, RunScope::Folders});
}
bool TFrmMain::TwoWay() {
    return ChkBoxAuto2->isChecked();
}
bool TFrmMain::IncludeSubfolders() {
    return ChkBoxSubs->isChecked();
}
bool TFrmMain::AutoCreateFolders() {
    return ChkBoxAutoCreate->isChecked();
}
std::optional<mirvex::ComparisonMethod> TFrmMain::ComparisonMethod() {
    using mirvex::ComparisonMethod;
    return SelectedSetting(methodItems_, {ComparisonMethod::ByDate, ComparisonMethod::BySize});
}
std::optional<mirvex::SyncMethod> TFrmMain::SyncMethod() {
    using mirvex::SyncMethod;
    return SelectedSetting(syncItems_, {SyncMethod::OlderOrSmallerWins,
                                        SyncMethod::NewerOrLargerWins, SyncMethod::OnlyIntoPath2});
}
bool TFrmMain::AutoSync() {
    return ChkBoxAutoA->isChecked();
}
bool TFrmMain::KeepReplacedFiles() {
    return MnuKeepReplaced->isChecked();
}
const mirvex::DateTextSettings& TFrmMain::RegionalSettings() {
    // Reading them costs more than comparing a pair, so they are kept until
    // the system says the user changed them (even during a walk).
    if (!regional_)
        regional_ = mirvex::SystemDateTextSettings();
    return *regional_;
}
mirvex::RunLog& TFrmMain::Log() {
    return *Memo;
}

namespace {

// How long a walk goes on between two handlings of pending input. Looking
// for input costs some microseconds even when there is none, more than a
// walk spends on many an entry; a hundred times a second keeps the window
// as quick to answer as a person can tell, at a small part of the cost.
constexpr qint64 kInputIntervalMs = 10;

} // namespace

void TFrmMain::Yield() {
    if (inputHandled_.isValid() && !inputHandled_.hasExpired(kInputIntervalMs))
        return;
    HandlePendingInput();
}

void TFrmMain::HandlePendingInput() {
    // Everything pending, without waiting for more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    inputHandled_.start();
}

void TFrmMain::SetRunEnabled(bool enabled) {
    BtnRun->setEnabled(enabled);
    // Undo, a preview and a run never overlap.
    MnuUndo->setEnabled(enabled);
    MnuPreview->setEnabled(enabled);
    // The engine disables Run only once a run or an undo has really begun
    // (a refused run never does): the status bar's account starts there.
    if (!enabled && running_)
        status_->RunStarted();
}

void TFrmMain::PairCompared() {
    status_->PairCompared();
}

void TFrmMain::CopyFinished(bool tookPlace) {
    status_->CopyFinished(tookPlace);
}

void TFrmMain::StepFailed() {
    status_->StepFailed();
}

std::optional<std::string> TFrmMain::RunCounted(const std::function<bool()>& command) {
    running_ = true;
    std::optional<std::string> error;
    bool stopped = false;
    try {
        stopped = command();
    } catch (const std::exception& caught) {
        error = caught.what();
    } catch (...) {
        error = std::string();
    }
    running_ = false;
    status_->RunEnded(stopped);
    return error;
}

void TFrmMain::BtnRunClick() {
    if (running_) {
        // Stop has enabled Run while the stopped walk is still unwinding. A
        // run started here would nest inside it, and the old walk would go
        // on with its old paths once the new one returned: start the new run
        // after the old one instead.
        runQueued_ = true;
        BtnRun->setEnabled(false);
        return;
    }
    StartRun(false);
}

void TFrmMain::MnuPreviewClick() {
    // As for undo: a run still on the stack is left to finish.
    if (running_)
        return;
    StartRun(true);
}

void TFrmMain::StartRun(bool preview) {
    // An error ends the run, and any run waiting behind it. A refused run
    // changes nothing: the status bar keeps telling how the run before it
    // ended.
    std::string refusal;
    previewing_ = preview;
    const std::optional<std::string> error = RunCounted([this, &refusal] {
        bool stopped = false;
        do {
            runQueued_ = false;
            const mirvex::RunResult result = mirvex::RunCommand(*this);
            // Run clicked during a preview runs for real.
            previewing_ = false;
            if (result.end == mirvex::RunEnd::Refused)
                refusal = result.refusal;
            else
                stopped = result.end == mirvex::RunEnd::Stopped;
        } while (runQueued_ && !closeRequested_);
        return stopped;
    });
    previewing_ = false;
    if (error) {
        runQueued_ = false;
        MirvexApplication::ShowStandardError(*error);
    } else if (!refusal.empty()) {
        // The reason is whole sentences already: no full stop is added.
        MirvexApplication::ShowStandardErrorText(QString::fromStdString(refusal));
    }
    // Asked to close during the run: it has returned, so close now.
    if (closeRequested_)
        close();
}

void TFrmMain::MnuUndoClick() {
    // A run or an undo still on the stack (handling input at one of its
    // yields, Stop having enabled the commands again) is left to finish.
    if (running_)
        return;
    // The user is told which run would be undone, and agrees, first. With
    // no run to undo (or one still going) the window says why and changes
    // nothing, the log included.
    const mirvex::RunToUndo found = mirvex::LastRunToUndo();
    if (!found.summary) {
        WarningBox(QString::fromStdString(found.why), UndoCaption());
        return;
    }
    const std::string description = mirvex::DescribeRunToUndo(*found.summary, RegionalSettings());
    if (!ConfirmUndo(QString::fromStdString(description)))
        return;
    // The status bar counts the steps that fail, as a run's. The undo takes
    // only the run the user agreed to, should another have ended since.
    const std::optional<std::string> error = RunCounted([this, &found] {
        mirvex::UndoLastRun(*this, &*found.summary);
        return false;
    });
    if (error)
        MirvexApplication::ShowStandardError(*error);
    if (closeRequested_) {
        close();
    } else if (runQueued_) {
        // Run was clicked after Stop while the undo was unwinding.
        runQueued_ = false;
        BtnRunClick();
    }
}

void TFrmMain::BtnStopClick() {
    runQueued_ = false;
    mirvex::StopCommand(*this);
}

void TFrmMain::BtnClearClick() {
    // What a run in progress holds back goes first, as if told already.
    mirvex::CommitWaitingCopies(*this);
    Memo->ClearLog();
    status_->LogCleared();
}

void TFrmMain::MnuAboutClick() {
    if (aboutBox_ != nullptr)
        aboutBox_->exec();
}

void TFrmMain::MnuExitClick() {
    close();
}

void TFrmMain::BtnDir1Click() {
    BrowseInto(EditDir1, EditDir2);
}

void TFrmMain::BtnDir2Click() {
    BrowseInto(EditDir2, EditDir1);
}

std::optional<QString> TFrmMain::ChooseIn(QFileDialog& dialog, const DialogStart& start) {
    OpenAt(dialog, start);
    if (ExecFileDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return RecoverChosenPath(chosen.first());
}

void TFrmMain::BrowseInto(QLineEdit* box, const QLineEdit* other) {
    const bool folders = RunScope() == mirvex::RunScope::Folders;
    const QString typed = box->text();
    // An empty box: path 2 usually lies beside path 1, and path 1 beside
    // path 2.
    const DialogStart start = typed.isEmpty() ? DialogStart{FolderBeside(other->text()), {}}
                              : folders       ? DialogStart{FolderDialogStart(typed), {}}
                                              : FileDialogStart(typed);
    std::optional<QString> chosen = ChooseIn(folders ? *FolderDlg : *OpenDlg, start);
    if (!chosen)
        return;
    // The dialog writes '/' between folders; the box shows the system's
    // own separator. A closing separator makes the path mean that folder in
    // a folder run, even once it is empty or gone.
    *chosen = QDir::toNativeSeparators(*chosen);
    if (folders && !mirvex::NamePart(chosen->toStdString()).empty())
        *chosen += QString::fromStdString(mirvex::FolderSeparator());
    box->setText(*chosen);
}

void TFrmMain::BtnSaveClick() {
    // The log as a run in progress would show it, had it made each copy at
    // once.
    mirvex::CommitWaitingCopies(*this);
    // The file saved to last, or else the folder that holds path 1: beside
    // what was compared, and never inside a folder that a run keeps in step.
    const DialogStart start = lastSaved_.isEmpty() ? DialogStart{FolderBeside(EditDir1->text()), {}}
                                                   : FileDialogStart(lastSaved_);
    // The dialog has given a name typed without an extension the selected
    // file type's.
    if (const auto chosen = ChooseIn(*SaveDlg, start)) {
        lastSaved_ = *chosen;
        SaveLogTo(*chosen);
    }
}

void TFrmMain::SaveLogTo(const QString& path) {
    // The whole pane, text waiting to show included, as it is now.
    const mirvex::platform::WriteOutcome outcome =
        mirvex::SaveLogText(PathBytes(path), Memo->Utf8Text(), FontHalfPoints(Memo->font()));
    if (!outcome.Written())
        MirvexApplication::ShowStandardError(
            mirvex::SaveFailureMessage(outcome, path.toStdString()));
}

QString TFrmMain::HelpPath() const {
    const std::string executable = PathBytes(ExecutablePath());
    return PathText(mirvex::FolderPart(executable) + HelpFileName);
}

void TFrmMain::OpenOrShow(const QUrl& target, const QString& failure, const QString& shown) {
    // On a line of its own, the path or address is easy to select whole.
    if (!OpenWithShell(target))
        WarningBox(failure + u'\n' + shown, QStringLiteral("系统提示"));
}

void TFrmMain::MnuContentClick() {
    const QString help = HelpPath();
    // A folder of that name is no help file.
    if (QFileInfo(help).isFile()) {
        OpenOrShow(QUrl::fromLocalFile(help), QStringLiteral("无法打开以下文件："), help);
        return;
    }
    // Few desktops other than Windows open compiled help: the user guide
    // installed with the program opens in the browser instead.
    const QString guide = InstalledUserGuide(ExecutablePath());
    if (!guide.isEmpty()) {
        OpenOrShow(QUrl::fromLocalFile(guide),
                   QStringLiteral("无法打开浏览器。请在浏览器中打开以下文件："), guide);
        return;
    }
    WarningBox(QStringLiteral("没找到以下文件：") + help, QStringLiteral("系统提示"));
}

void TFrmMain::SetWebPage(const QString& address) {
    webPage_ = address;
    MnuWeb->setVisible(!address.isEmpty());
}

void TFrmMain::MnuWebClick() {
    if (webPage_.isEmpty())
        return;
    OpenOrShow(QUrl(webPage_), QStringLiteral("无法打开浏览器。请在浏览器中打开以下网址："),
               webPage_);
}

void TFrmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        regional_.reset();
    QMainWindow::changeEvent(event);
}

void TFrmMain::closeEvent(QCloseEvent* event) {
    if (running_) {
        // A folder walk is handling input at one of its yields: it stops as
        // on Stop, and the window closes when the run has returned. Run stays
        // disabled, as no other run is to start.
        closeRequested_ = true;
        runQueued_ = false;
        SetStopRequested(true);
        status_->Stopping();
        event->ignore();
        return;
    }
    event->accept();
    // The main window's closing ends the program.
    QCoreApplication::quit();
}
