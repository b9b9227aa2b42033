#include "UMain.h"

#include "UAboutBox.h"
#include "accessible_names.h"
#include "log_pane.h"
#include "main_form_layout.h"
#include "mirvex_application.h"
#include "path_text.h"
#include "radio_group_focus.h"
#include "regional_settings.h"
#include "undo_question.h"
#include "user_guide.h"
#include "window_placement.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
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
void OpenAt(QFileDialog& dialog, const mirvex::frontend::DialogStart& start) {
    const QString folder = PathText(start.folder);
    dialog.setDirectory(folder);
    if (!start.name.empty()) {
        dialog.selectFile(QDir(folder).filePath(PathText(start.name)));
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

} // namespace

// The controller is made after the forwarding base that names it, which
// holds only the reference until the window is whole.
TFrmMain::TFrmMain(QWidget* parent)
    : QMainWindow(parent), mirvex::ForwardingHost(controller_), controller_(*this, this) {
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
    // F1 opens help, as everywhere on the desktop.
    MnuContent->setShortcut(QKeySequence::HelpContents);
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

    status_ = new RunStatus(
        StatusPanel1, StatusPanel2, StatusPanel3, StatusMessage,
        [this] { controller_.ShowDueCounts(); }, this);

    // Text typed at once goes into the first path box.
    EditDir1->setFocus();
    for (QGroupBox* group : {GrpMethod, RdGrpAMethod, RdFileCount})
        TabLandsOnCheckedItem(*group);
    NameControlsForScreenReaders(*this);

    // At the form's size (adjustSize would hold it to two thirds of the
    // screen), or smaller where that does not fit, wholly on the screen it
    // opens on, whatever the scale factor.
    resize(sizeHint());
    PlaceOnItsScreenWhenShown(*this);
}

TFrmMain::~TFrmMain() = default;

mirvex::RunLog& TFrmMain::Log() {
    return *Memo;
}

std::string TFrmMain::PathText(mirvex::frontend::PathBox box) {
    return PathBytes((box == mirvex::frontend::PathBox::Path1 ? EditDir1 : EditDir2)->text());
}

void TFrmMain::SetPathText(mirvex::frontend::PathBox box, const std::string& path) {
    (box == mirvex::frontend::PathBox::Path1 ? EditDir1 : EditDir2)->setText(::PathText(path));
}

int TFrmMain::CheckedItem(mirvex::frontend::RadioGroup group) {
    using mirvex::frontend::RadioGroup;
    switch (group) {
    case RadioGroup::Scope:
        return CheckedIndex(scopeItems_);
    case RadioGroup::Method:
        return CheckedIndex(methodItems_);
    case RadioGroup::Sync:
        return CheckedIndex(syncItems_);
    }
    return -1;
}

bool TFrmMain::IsTicked(mirvex::frontend::CheckBox box) {
    using mirvex::frontend::CheckBox;
    switch (box) {
    case CheckBox::TwoWay:
        return ChkBoxAuto2->isChecked();
    case CheckBox::IncludeSubfolders:
        return ChkBoxSubs->isChecked();
    case CheckBox::AutoCreateFolders:
        return ChkBoxAutoCreate->isChecked();
    case CheckBox::AutoSync:
        return ChkBoxAutoA->isChecked();
    case CheckBox::KeepReplaced:
        return MnuKeepReplaced->isChecked();
    }
    return false;
}

void TFrmMain::ClearLogByUser() {
    Memo->ClearByUser();
}

std::string TFrmMain::LogText() {
    return Memo->Utf8Text();
}

int TFrmMain::LogFontHalfPoints() {
    return FontHalfPoints(Memo->font());
}

void TFrmMain::HandlePendingInput() {
    // Everything pending, without waiting for more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TFrmMain::SetRunCommandsEnabled(bool enabled) {
    BtnRun->setEnabled(enabled);
    MnuUndo->setEnabled(enabled);
    MnuPreview->setEnabled(enabled);
}

void TFrmMain::SetRunButtonEnabled(bool enabled) {
    BtnRun->setEnabled(enabled);
}

void TFrmMain::ShowRunState(const std::string& word) {
    status_->ShowState(QString::fromStdString(word));
}

void TFrmMain::ShowRunCounts(const mirvex::frontend::RunCounts& counts) {
    status_->ShowCounts(counts);
}

void TFrmMain::ShowCountsAtRest(const std::string& word) {
    status_->ShowAtRest(QString::fromStdString(word));
}

void TFrmMain::ShowStatusMessage(const std::string& text) {
    status_->ShowMessage(QString::fromStdString(text));
}

void TFrmMain::ShowCountsLater(std::chrono::milliseconds delay) {
    status_->ShowLater(delay);
}

void TFrmMain::CancelCountsLater() {
    status_->CancelLater();
}

std::optional<std::string> TFrmMain::ChoosePath(mirvex::frontend::PathDialog dialog,
                                                const mirvex::frontend::DialogStart& start) {
    using mirvex::frontend::PathDialog;
    QFileDialog* shown = dialog == PathDialog::Folder ? FolderDlg
                         : dialog == PathDialog::File ? OpenDlg
                                                      : SaveDlg;
    const std::optional<QString> chosen = ChooseIn(*shown, start);
    if (!chosen)
        return std::nullopt;
    // The dialog writes '/' between folders; a path box shows the system's
    // own separator.
    return PathBytes(QDir::toNativeSeparators(*chosen));
}

void TFrmMain::ShowWarning(const std::string& text, const std::string& caption) {
    WarningBox(QString::fromStdString(text), QString::fromStdString(caption));
}

void TFrmMain::ShowStandardError(const std::string& message) {
    MirvexApplication::ShowStandardError(message);
}

void TFrmMain::ShowStandardErrorText(const std::string& text) {
    MirvexApplication::ShowStandardErrorText(QString::fromStdString(text));
}

bool TFrmMain::AskYesNo(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

bool TFrmMain::UndoConfirmed(const std::string& description) {
    return ConfirmUndo(QString::fromStdString(description));
}

void TFrmMain::ShowAboutBox() {
    if (aboutBox_ != nullptr)
        aboutBox_->exec();
}

bool TFrmMain::OpenFile(const std::string& path) {
    return OpenWithShell(QUrl::fromLocalFile(::PathText(path)));
}

bool TFrmMain::OpenWebAddress(const std::string& address) {
    return OpenWithShell(QUrl(QString::fromStdString(address)));
}

std::string TFrmMain::ProgramPath() {
    return PathBytes(ExecutablePath());
}

std::string TFrmMain::InstalledUserGuide() {
    return PathBytes(::InstalledUserGuide(ExecutablePath()));
}

mirvex::DateTextSettings TFrmMain::ReadRegionalSettings() {
    return mirvex::SystemDateTextSettings();
}

void TFrmMain::BtnRunClick() {
    controller_.RunClicked();
}

void TFrmMain::MnuPreviewClick() {
    controller_.PreviewClicked();
}

void TFrmMain::MnuUndoClick() {
    controller_.UndoClicked();
}

void TFrmMain::BtnStopClick() {
    controller_.StopClicked();
}

void TFrmMain::BtnClearClick() {
    controller_.ClearClicked();
}

void TFrmMain::MnuAboutClick() {
    ShowAboutBox();
}

void TFrmMain::MnuExitClick() {
    close();
}

void TFrmMain::BtnDir1Click() {
    controller_.BrowseClicked(mirvex::frontend::PathBox::Path1);
}

void TFrmMain::BtnDir2Click() {
    controller_.BrowseClicked(mirvex::frontend::PathBox::Path2);
}

std::optional<QString> TFrmMain::ChooseIn(QFileDialog& dialog,
                                          const mirvex::frontend::DialogStart& start) {
    OpenAt(dialog, start);
    const int result = ExecFileDialog(dialog);
    // The name box's list of completions is a window of its own, which
    // Enter in the box leaves showing once the dialog has gone.
    if (auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        if (QCompleter* completer = nameBox->completer())
            completer->popup()->hide();
    }
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return RecoverChosenPath(chosen.first());
}

void TFrmMain::BtnSaveClick() {
    controller_.SaveClicked();
}

QString TFrmMain::HelpPath() const {
    return ::PathText(controller_.HelpPath());
}

void TFrmMain::MnuContentClick() {
    controller_.HelpClicked();
}

void TFrmMain::SetWebPage(const QString& address) {
    controller_.SetWebPage(address.toStdString());
    MnuWeb->setVisible(!address.isEmpty());
}

void TFrmMain::MnuWebClick() {
    controller_.WebClicked();
}

void TFrmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        controller_.RegionalSettingsChanged();
    QMainWindow::changeEvent(event);
}

void TFrmMain::closeEvent(QCloseEvent* event) {
    if (!controller_.CloseRequested()) {
        // The run stops, and the window closes when it has returned.
        event->ignore();
        return;
    }
    event->accept();
    // The main window's closing ends the program.
    QCoreApplication::quit();
}
