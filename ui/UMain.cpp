#include "UMain.h"

#include "UAboutBox.h"
#include "log_pane.h"
#include "mirvex_application.h"
#include "regional_settings.h"
#include "run_command.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>

#include <exception>
#include <optional>

namespace {

std::string FileSystemBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Qt's "*.*" wants a dot in the name; the all-files entry must also offer
// names without one (README, Makefile), as it does where the filter comes
// from. Whenever that entry is chosen, the dialog's list shows every name.
void OfferEveryNameForAllFiles(QFileDialog* dialog) {
    auto apply = [dialog](const QString& filter) {
        if (filter != AllFilesFilter())
            return;
        if (auto* model = dialog->findChild<QFileSystemModel*>())
            model->setNameFilters({QStringLiteral("*")});
    };
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, apply);
    apply(dialog->selectedNameFilter());
}

QFileDialog* MakeFileDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                            const QStringList& filters) {
    auto* dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    // The folder must exist; the file need not.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.first());
    dialog->setSizeGripEnabled(true);
    OfferEveryNameForAllFiles(dialog);
    return dialog;
}

} // namespace

QString AllFilesFilter() {
    return QStringLiteral("所有文件(*.*)");
}

int RadioGroupIndex(const QGroupBox* group) {
    const auto items = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->isChecked())
            return static_cast<int>(i);
    }
    return -1;
}

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent) {
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    // The form is laid out in pixels: its text is sized in pixels too, so the
    // two stay in step whatever the screen's logical resolution.
    QFont formFont = font();
    formFont.setPixelSize(12);
    setFont(formFont);
    QFont paneFont = Memo->font();
    paneFont.setPixelSize(12);
    Memo->setFont(paneFont);

    // A fixed 862 x 454 client area below the menu bar: the window takes the
    // size its parts ask for and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    OpenDlg = MakeFileDialog(this, QFileDialog::AcceptOpen, {AllFilesFilter()});
    SaveDlg = MakeFileDialog(this, QFileDialog::AcceptSave,
                             {QStringLiteral("中文文本记录文件(*.txt)"), AllFilesFilter()});
    SaveDlg->setDefaultSuffix(QStringLiteral("txt"));
    SaveDlg->setOption(QFileDialog::DontConfirmOverwrite);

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

    // Opens centred on the whole desktop, all screens taken together.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->virtualGeometry();
        move(desktop.center() - QPoint(width() / 2, height() / 2));
    }
    stopRequested_ = false;
}

TFrmMain::~TFrmMain() = default;

std::string TFrmMain::Path1() {
    return FileSystemBytes(EditDir1->text());
}
std::string TFrmMain::Path2() {
    return FileSystemBytes(EditDir2->text());
}
int TFrmMain::RunScope() {
    return RadioGroupIndex(RdFileCount);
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
int TFrmMain::ComparisonMethod() {
    return RadioGroupIndex(GrpMethod);
}
int TFrmMain::SyncMethod() {
    return RadioGroupIndex(RdGrpAMethod);
}
bool TFrmMain::AutoSync() {
    return ChkBoxAutoA->isChecked();
}
mirvex::DateTextSettings TFrmMain::RegionalSettings() {
    return mirvex::SystemDateTextSettings();
}
mirvex::RunLog& TFrmMain::Log() {
    return *Memo;
}

void TFrmMain::Yield() {
    // Everything pending, without waiting for more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TFrmMain::SetRunEnabled(bool enabled) {
    BtnRun->setEnabled(enabled);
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
    running_ = true;
    // An error ends the run, and any run waiting behind it. It is shown here
    // rather than left to unwind through Qt's event delivery, which is not
    // built to pass exceptions.
    std::optional<std::string> error;
    try {
        do {
            runQueued_ = false;
            mirvex::RunCommand(*this);
        } while (runQueued_ && !closeRequested_);
    } catch (const std::exception& caught) {
        error = caught.what();
    } catch (...) {
        error = std::string();
    }
    running_ = false;
    if (error) {
        runQueued_ = false;
        MirvexApplication::ShowStandardError(*error);
    }
    // Asked to close during the run: it has returned, so close now.
    if (closeRequested_)
        close();
}

void TFrmMain::BtnStopClick() {
    runQueued_ = false;
    mirvex::StopCommand(*this);
}

void TFrmMain::BtnClearClick() {
    Memo->ClearLog();
}

void TFrmMain::MnuAboutClick() {
    if (aboutBox_ != nullptr)
        aboutBox_->exec();
}

void TFrmMain::MnuExitClick() {
    close();
}

// Not built yet: browsing for the two paths.
void TFrmMain::BtnDir1Click() {}
void TFrmMain::BtnDir2Click() {}

// Not built yet: saving the log.
void TFrmMain::BtnSaveClick() {}

// Not built yet: the help file and the product's web page.
void TFrmMain::MnuContentClick() {}
void TFrmMain::MnuWebClick() {}

void TFrmMain::closeEvent(QCloseEvent* event) {
    if (running_) {
        // A folder walk is handling input at one of its yields: it runs on to
        // its end (or to Stop), and the window closes when it has returned.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    event->accept();
    // The main window's closing ends the program.
    QCoreApplication::quit();
}
