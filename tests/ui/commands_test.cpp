// The main window's commands: browsing for the two paths (a file or a
// folder), saving the log as text or as a Rich Text Format document, clearing
// it, the help file, the web page, and each of them at a yield of a folder
// walk.

#include "UMain.h"
#include "log_pane.h"
#include "path_text.h"
#include "ui_test_support.h"
#include "whole_rtf_document.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <utility>

using namespace uitest;

namespace {

// Runs `act` on the file dialog as soon as it is shown modally. Whatever
// `act` leaves open is cancelled, so a test that goes wrong fails instead of
// waiting for a person.
void WhenFileDialogShows(QObject* context, std::function<void(QFileDialog&)> act) {
    WhenModalShows<QFileDialog>(context, std::move(act),
                                [](QFileDialog& dialog) { dialog.reject(); });
}

QLineEdit* NameBox(QFileDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Types `name` into the dialog's name box, as a person would.
void TypeName(QFileDialog& dialog, const QString& name) {
    QLineEdit* box = NameBox(dialog);
    // Typing goes to the focused box (the dialog then lets go of any file
    // selected in its list, as it does for a person typing).
    QApplication::setActiveWindow(&dialog);
    box->setFocus();
    if (!box->hasFocus())
        qWarning("the name box has no focus");
    // The first character replaces the whole name. (Emptying the box first
    // would make Qt's dialog select its current folder in the list, which
    // then wins over the typed name at the first click on Open or Save.)
    box->selectAll();
    // One key press per character, each carrying its text (Chinese too).
    for (const QChar c : name) {
        for (const auto action : {QTest::Press, QTest::Release})
            QTest::sendKeyEvent(action, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// How a person picks a file type on the dialog's type box: with the arrow
// keys, with the mouse in its drop-down list, or with the mouse wheel.
enum class PickBy { Keys, MouseInList, Wheel };

void PickFileType(QFileDialog& dialog, int index, PickBy by = PickBy::Keys) {
    auto* typeBox = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    switch (by) {
    case PickBy::Keys:
        while (typeBox->currentIndex() != index)
            QTest::keyClick(typeBox, index > typeBox->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        break;
    case PickBy::MouseInList: {
        QTest::mouseClick(typeBox, Qt::LeftButton); // opens the list
        QAbstractItemView* list = typeBox->view();
        if (!QTest::qWaitFor([list] { return list->isVisible(); }))
            qWarning("the list of file types did not open");
        const QPoint item = list->visualRect(typeBox->model()->index(index, 0)).center();
        // Moved onto the entry first, as a hand does: a click straight after
        // the one that opened the list would be taken for its end.
        QTest::mouseMove(list->viewport(), item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
        break;
    }
    case PickBy::Wheel:
        while (typeBox->currentIndex() != index) {
            const bool down = index > typeBox->currentIndex();
            const QPointF at = QRectF(typeBox->rect()).center();
            QWheelEvent turn(at, typeBox->mapToGlobal(at), {}, {0, down ? -120 : 120}, Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(typeBox, &turn);
        }
        break;
    }
    QCOMPARE(typeBox->currentIndex(), index);
}

// Clicks the dialog's Open or Save button. (Enter in the name box may go to
// the name completer's list instead, depending on how fast it fills.)
void ClickAccept(QFileDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    buttons
        ->button(dialog.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                : QDialogButtonBox::Open)
        ->click();
}

// Goes to `folder` (ending in '/'), types `name` there and clicks Open or
// Save. (Qt's dialog does not take a whole path typed in its name box for a
// file that exists elsewhere: see the report of the dialog's quirks.)
std::function<void(QFileDialog&)> Choose(const QString& folder, const QString& name) {
    return [folder, name](QFileDialog& dialog) {
        dialog.setDirectory(QDir::cleanPath(folder));
        TypeName(dialog, name);
        ClickAccept(dialog);
    };
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Creates a file whose name is given as bytes, which need not be UTF-8.
void WriteRawFile(const std::string& path, int size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        qFatal("cannot create %s", path.c_str());
    const std::string content(static_cast<std::size_t>(size), 'x');
    if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        qFatal("cannot write %s", path.c_str());
    ::close(fd);
}

// Why a saved log is not read back by a word processor here: LibreOffice is
// not installed, or the read-backs run apart (the "fast" run of these
// tests). Empty when it is.
QString NoWordProcessor() {
    if (qEnvironmentVariableIsSet("MIRVEX_TEST_NO_WORD_PROCESSOR"))
        return QStringLiteral("the word processor's read-back runs apart, in the test "
                              "\"commands_test word processor\"");
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        return QStringLiteral("LibreOffice (soffice) is not installed");
    return {};
}

// The text a word processor reads from a saved log: LibreOffice converts it
// to UTF-8 text. Nothing when it does not read saved logs here
// (NoWordProcessor).
std::optional<QString> WordProcessorText(const QString& savedLog) {
    if (!NoWordProcessor().isEmpty())
        return std::nullopt;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    QTemporaryDir work;
    // Whatever name the log was saved under, it is read as rich text.
    const QString rtf = work.filePath(QStringLiteral("log.rtf"));
    QFile::copy(savedLog, rtf);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), work.path());
    process.setProcessEnvironment(environment);
    process.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                            work.path(), rtf});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return QStringLiteral("<LibreOffice failed>");
    QString text = QString::fromUtf8(ReadAll(work.filePath(QStringLiteral("log.txt"))));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The shell requests and warning boxes of one window, recorded; the shell
// starts a program or not, as set.
struct Desktop {
    QList<QUrl> opened;
    QStringList warnings; // caption, then text
    bool programStarts = true;
    void Attach(TFrmMain& window) {
        window.OpenWithShell = [this](const QUrl& target) {
            opened << target;
            return programStarts;
        };
        window.WarningBox = [this](const QString& text, const QString& caption) {
            warnings << caption << text;
        };
    }
};

// What a browse or save dialog offered when it was shown.
struct Offered {
    QFileDialog* dialog = nullptr;
    QString folder;
    QString name;
};

// Puts a recorder in place of showing the window's file dialogs: each is
// cancelled at once, after its folder and name are noted.
void RecordOffers(TFrmMain& window, QList<Offered>& offers) {
    window.ExecFileDialog = [&offers](QFileDialog& dialog) {
        offers << Offered{&dialog, dialog.directory().absolutePath(), NameBox(dialog)->text()};
        return int(QDialog::Rejected);
    };
}

// The message box shown modally next, handed to `act` as soon as it shows.
void WhenMessageBoxShows(QObject* context, std::function<void(QMessageBox&)> act) {
    WhenModalShows<QMessageBox>(context, std::move(act), [](QMessageBox& dialog) {
        dialog.button(QMessageBox::Ok)->click();
    });
}

} // namespace

class CommandsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir temp_;
    QString Path(const QString& relative) const { return temp_.path() + u'/' + relative; }
    QString FreshFolder(const QString& relative) const {
        QDir(Path(relative)).removeRecursively();
        QDir().mkpath(Path(relative));
        return Path(relative) + u'/';
    }

    // Saves the window's log through the save dialog under `name`.
    void SaveAs(TFrmMain& window, const QString& folder, const QString& name) {
        WhenFileDialogShows(&window, Choose(folder, name));
        QTest::mouseClick(window.BtnSave, Qt::LeftButton);
    }

private slots:
    void init() { ShownBoxes().clear(); }
    void cleanup() {
        const QString shown = ShownBoxes().empty() ? QString() : ShownBoxes().front().text;
        QVERIFY2(ShownBoxes().empty(), qPrintable(shown));
    }

    // The name box's list of completions goes with the dialog, however the
    // dialog was left, rather than float over the main window.
    void browseLeavesNoCompletionList() {
        const QString folder = FreshFolder(QStringLiteral("completion"));
        WriteFile(folder + QStringLiteral("数据1.txt"), 1);
        WriteFile(folder + QStringLiteral("数据2.txt"), 1);
        TFrmMain window;
        window.show();
        window.RdFileCountItem0->setChecked(true);
        QCompleter* completer = nullptr;
        WhenFileDialogShows(&window, [&](QFileDialog& dialog) {
            dialog.setDirectory(QDir::cleanPath(folder));
            TypeName(dialog, QStringLiteral("数据"));
            completer = NameBox(dialog)->completer();
            QVERIFY(completer != nullptr);
            // Showing, as it does once the folder is read and a name typed.
            completer->popup()->show();
            QTest::keyClick(NameBox(dialog), Qt::Key_Return);
            if (dialog.isVisible())
                ClickAccept(dialog);
        });
        QTest::mouseClick(window.BtnDir1, Qt::LeftButton);
        QVERIFY(completer != nullptr);
        QVERIFY(!completer->popup()->isVisible());
    }

    // F1 opens help as the menu's 帮助主题 does.
    void helpKey() {
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.ExecutablePath = [&] { return Path(QStringLiteral("nowhere/mirvex")); };
        QStringList warnings;
        window.WarningBox = [&](const QString& text, const QString&) { warnings.append(text); };
        QTest::keyClick(window.EditDir1, Qt::Key_F1);
        QCOMPARE(warnings, QStringList{QStringLiteral("没找到以下文件：") +
                                       Path(QStringLiteral("nowhere/mirvex.chm"))});
    }

    // Cancelling the dialog leaves each box exactly as it was, typed text
    // included; choosing replaces the whole text. The file dialog serves
    // file runs; a file yet to be made may be chosen too.
    void browseCancelThenChoose() {
        const QString folder = FreshFolder(QStringLiteral("browse"));
        WriteFile(folder + QStringLiteral("数据.txt"), 1);
        TFrmMain window;
        window.show();
        window.RdFileCountItem0->setChecked(true);
        const QString typed = QStringLiteral(" 手写的 路径/x ");
        for (QLineEdit* box : {window.EditDir1, window.EditDir2}) {
            box->setText(typed);
            WhenFileDialogShows(&window, [&](QFileDialog& dialog) {
                dialog.setDirectory(QDir::cleanPath(folder));
                TypeName(dialog, QStringLiteral("数据.txt"));
                dialog.reject();
            });
            QTest::mouseClick(box == window.EditDir1 ? window.BtnDir1 : window.BtnDir2,
                              Qt::LeftButton);
            QCOMPARE(box->text(), typed);
        }
        WhenFileDialogShows(&window, Choose(folder, QStringLiteral("数据.txt")));
        QTest::mouseClick(window.BtnDir2, Qt::LeftButton);
        QCOMPARE(window.EditDir2->text(), folder + QStringLiteral("数据.txt"));
        QCOMPARE(window.EditDir1->text(), typed);

        WhenFileDialogShows(&window, Choose(folder, QStringLiteral("新文件")));
        QTest::mouseClick(window.BtnDir1, Qt::LeftButton);
        QCOMPARE(window.EditDir1->text(), folder + QStringLiteral("新文件"));
    }

    // In a folder run the browse buttons choose a folder, an empty one too:
    // the one the dialog opens at, or one entered or named in it. The path
    // ends in '/', so it means that folder even once it is empty or gone.
    void browseForFolder() {
        const QString base = FreshFolder(QStringLiteral("folders"));
        QDir().mkpath(base + QStringLiteral("空"));
        QDir().mkpath(base + QStringLiteral("有/子"));
        WriteFile(base + QStringLiteral("有/文件.txt"), 1);
        TFrmMain window;
        window.show();
        QVERIFY(window.RdFileCountItem1->isChecked());

        // Straight away, in the empty folder typed in the box.
        window.EditDir1->setText(base + QStringLiteral("空"));
        QFileDialog* shown = nullptr;
        WhenFileDialogShows(&window, [&](QFileDialog& dialog) {
            shown = &dialog;
            ClickAccept(dialog);
        });
        QTest::mouseClick(window.BtnDir1, Qt::LeftButton);
        QCOMPARE(shown, window.FolderDlg);
        QCOMPARE(window.EditDir1->text(), base + QStringLiteral("空/"));

        // Named in the folder above it.
        WhenFileDialogShows(&window, Choose(base, QStringLiteral("空")));
        QTest::mouseClick(window.BtnDir2, Qt::LeftButton);
        QCOMPARE(window.EditDir2->text(), base + QStringLiteral("空/"));

        // Entered from the folder above it.
        WhenFileDialogShows(&window, [&](QFileDialog& dialog) {
            dialog.setDirectory(base + QStringLiteral("有/子"));
            ClickAccept(dialog);
        });
        QTest::mouseClick(window.BtnDir2, Qt::LeftButton);
        QCOMPARE(window.EditDir2->text(), base + QStringLiteral("有/子/"));

        // A name typed in a dialog that was then cancelled is gone the next
        // time: it opens at the box's path alone.
        window.EditDir1->setText(base + QStringLiteral("有/"));
        WhenFileDialogShows(&window, [&](QFileDialog& dialog) {
            TypeName(dialog, QStringLiteral("子"));
            dialog.reject();
        });
        QTest::mouseClick(window.BtnDir1, Qt::LeftButton);
        WhenFileDialogShows(&window, [&](QFileDialog& dialog) { ClickAccept(dialog); });
        QTest::mouseClick(window.BtnDir1, Qt::LeftButton);
        QCOMPARE(window.EditDir1->text(), base + QStringLiteral("有/"));

        // The root keeps its one '/'.
        WhenFileDialogShows(&window, [&](QFileDialog& dialog) {
            dialog.setDirectory(QStringLiteral("/"));
            ClickAccept(dialog);
        });
        QTest::mouseClick(window.BtnDir1, Qt::LeftButton);
        QCOMPARE(window.EditDir1->text(), QStringLiteral("/"));
    }

    // Each dialog opens at the path typed in its box: a file in its folder
    // with its name offered, a folder in itself, a path that does not exist
    // at the nearest existing folder above it (with the name of a file yet
    // to be made in an existing folder); a relative path from the working
    // folder. An empty box opens beside the other box's path.
    void browseStartsAtTypedPath_data() {
        QTest::addColumn<bool>("folders");
        QTest::addColumn<QString>("typed"); // relative to the working folder
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("folder"); // where the dialog opens...
        QTest::addColumn<QString>("name");   // ...offering this name
        const QString none;
        QTest::newRow("file") << false << QStringLiteral("有/文件.txt") << none
                              << QStringLiteral("有") << QStringLiteral("文件.txt");
        QTest::newRow("file: a folder")
            << false << QStringLiteral("有/子/") << none << QStringLiteral("有/子") << none;
        QTest::newRow("file yet to be made") << false << QStringLiteral("有/新.txt") << none
                                             << QStringLiteral("有") << QStringLiteral("新.txt");
        QTest::newRow("file in a missing folder") << false << QStringLiteral("有/没有/更深/x.txt")
                                                  << none << QStringLiteral("有") << none;
        QTest::newRow("file: a missing folder ending in /")
            << false << QStringLiteral("有/新备份/") << none << QStringLiteral("有") << none;
        QTest::newRow("file: box empty")
            << false << none << QStringLiteral("有/文件.txt") << QStringLiteral("有") << none;
        QTest::newRow("folder") << true << QStringLiteral("空/") << none << QStringLiteral("空")
                                << none;
        QTest::newRow("folder without /")
            << true << QStringLiteral("有/子") << none << QStringLiteral("有/子") << none;
        QTest::newRow("folder: a file")
            << true << QStringLiteral("有/文件.txt") << none << QStringLiteral("有") << none;
        QTest::newRow("folder yet to be made")
            << true << QStringLiteral("有/新备份/") << none << QStringLiteral("有") << none;
        QTest::newRow("folder with .. in it")
            << true << QStringLiteral("有/子/../../空") << none << QStringLiteral("空") << none;
        QTest::newRow("folder: box empty")
            << true << none << QStringLiteral("有/子/") << QStringLiteral("有") << none;
    }

    void browseStartsAtTypedPath() {
        QFETCH(bool, folders);
        QFETCH(QString, typed);
        QFETCH(QString, other);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const QString base = FreshFolder(QStringLiteral("start"));
        QDir().mkpath(base + QStringLiteral("空"));
        QDir().mkpath(base + QStringLiteral("有/子"));
        WriteFile(base + QStringLiteral("有/文件.txt"), 1);
        const QString working = QDir::currentPath();
        QVERIFY(QDir::setCurrent(base));
        const auto back = qScopeGuard([&] { QDir::setCurrent(working); });
        TFrmMain window;
        QList<Offered> offers;
        RecordOffers(window, offers);
        (folders ? window.RdFileCountItem1 : window.RdFileCountItem0)->setChecked(true);
        // Path 1 typed as a relative path, path 2 as an absolute one.
        window.EditDir1->setText(typed);
        window.EditDir2->setText(other.isEmpty() ? other : base + other);
        QTest::mouseClick(window.BtnDir1, Qt::LeftButton);
        window.EditDir1->setText(other);
        window.EditDir2->setText(typed.isEmpty() ? typed : base + typed);
        QTest::mouseClick(window.BtnDir2, Qt::LeftButton);

        QCOMPARE(offers.size(), 2);
        for (const Offered& offer : offers) {
            QCOMPARE(offer.dialog, folders ? window.FolderDlg : window.OpenDlg);
            QCOMPARE(offer.folder, QDir::cleanPath(base + folder));
            QCOMPARE(offer.name, name);
        }
    }

    // Names in the path boxes go to bytes and back unchanged, whether they
    // are UTF-8 or not.
    void pathTextRoundTrip_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("ASCII") << QByteArray("/tmp/a b/c.txt") << true;
        QTest::newRow("Chinese") << QByteArray("/数据/文件.txt") << true;
        QTest::newRow("outside the basic plane") << QByteArray("/x/😀") << true;
        QTest::newRow("GBK bytes") << QByteArray("/x/\xce\xc4\xbc\xfe.txt") << false;
        QTest::newRow("Latin-1 byte") << QByteArray("/x/caf\xe9") << false;
        QTest::newRow("truncated at the end") << QByteArray("/x/a\xe6\x96") << false;
        QTest::newRow("overlong slash") << QByteArray("/x/\xc0\xaf") << false;
        QTest::newRow("encoded surrogate") << QByteArray("/x/\xed\xb2\x80") << false;
        QTest::newRow("beyond U+10FFFF") << QByteArray("/x/\xf4\x90\x80\x80") << false;
        QTest::newRow("every high byte alone") << [] {
            QByteArray all("/");
            for (int b = 0x80; b <= 0xFF; ++b)
                all += static_cast<char>(b);
            return all;
        }() << false;
    }

    void pathTextRoundTrip() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        const QString text = PathText(bytes.toStdString());
        QCOMPARE(QByteArray::fromStdString(PathBytes(text)), bytes);
        // Well-formed UTF-8 reads as Qt reads it; anything else never turns
        // into text Qt would read from other bytes.
        if (utf8)
            QCOMPARE(text, QString::fromUtf8(bytes));
        else
            QVERIFY(text != QString::fromUtf8(bytes));
    }

    // Text with no byte escapes in it goes to UTF-8; a stray half of a
    // surrogate pair that is no escape becomes U+FFFD, as Qt writes it.
    void pathBytesOfPlainText() {
        const QString text = QStringLiteral("/数据/a😀") + QChar(0xDC10) + QChar(0xD800);
        QCOMPARE(QByteArray::fromStdString(PathBytes(text)),
                 QByteArray("/数据/a😀\xef\xbf\xbd\xef\xbf\xbd"));
    }

    // A chosen path whose names Qt has read with U+FFFD gets back the
    // bytes of the one entry that reads that way.
    void recoverChosenPath() {
        const QString base = FreshFolder(QStringLiteral("recover"));
        const std::string root = QFile::encodeName(base).toStdString();
        ::mkdir((root + "dir_\xff").c_str(), 0755);
        WriteRawFile(root + "dir_\xff/file_\xce\xc4.txt", 1);
        // Two names that Qt reads alike.
        WriteRawFile(root + "twin_\xfe", 1);
        WriteRawFile(root + "twin_\xfd", 1);
        // Qt cannot name these to remove them: they go by their bytes.
        const auto removeRaw = qScopeGuard([&] {
            for (const std::string& file :
                 {root + "dir_\xff/file_\xce\xc4.txt", root + "twin_\xfe", root + "twin_\xfd"})
                ::unlink(file.c_str());
            ::rmdir((root + "dir_\xff").c_str());
        });
        auto seen = [](const std::string& bytes) {
            return QFile::decodeName(QByteArray::fromStdString(bytes));
        };

        QCOMPARE(RecoverChosenPath(seen(root + "dir_\xff/file_\xce\xc4.txt")),
                 PathText(root + "dir_\xff/file_\xce\xc4.txt"));
        // Ambiguous, or not there at all: the path stays as chosen.
        QCOMPARE(RecoverChosenPath(seen(root + "twin_\xfe")), seen(root + "twin_\xfe"));
        QCOMPARE(RecoverChosenPath(seen(root + "dir_\xff/gone_\xff")),
                 PathText(root + "dir_\xff/") + seen("gone_\xff"));
        // A path with nothing to recover is left alone.
        QCOMPARE(RecoverChosenPath(base + QStringLiteral("普通.txt")),
                 base + QStringLiteral("普通.txt"));
    }

    // A file whose name is not UTF-8, browsed in the dialog, reaches the
    // engine under its own name: a file-pair run finds it and measures it.
    void browseNameNotUtf8() {
        const QString base = FreshFolder(QStringLiteral("raw"));
        const std::string file1 = QFile::encodeName(base).toStdString() + "gbk_\xce\xc4.txt";
        WriteRawFile(file1, 3);
        const auto removeRaw = qScopeGuard([&] { ::unlink(file1.c_str()); });
        WriteFile(base + QStringLiteral("other.txt"), 5);
        TFrmMain window;
        window.show();
        window.RdFileCountItem0->setChecked(true);
        WhenFileDialogShows(&window, Choose(base, QFile::decodeName("gbk_\xce\xc4.txt")));
        QTest::mouseClick(window.BtnDir1, Qt::LeftButton);
        QCOMPARE(QByteArray::fromStdString(window.Path1()), QByteArray::fromStdString(file1));

        window.EditDir2->setText(base + QStringLiteral("other.txt"));
        window.ChkBoxAutoA->setChecked(false);
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QVERIFY2(PaneText(window).contains(QStringLiteral("文件1的大小为：3字节(Bytes).")),
                 qPrintable(PaneText(window)));
    }

    // The name typed is the name saved under. A name without an extension
    // gets the selected file type's, "文本文件 (*.txt)" (the first) or
    // "RTF 文档 (*.rtf)"; a name with one keeps it, whichever type is picked
    // before or after typing. A name ending in ".txt", in any case, gets the
    // pane's text as it is; any other name the rich text document.
    void saveNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("typesPickedBefore");
        QTest::addColumn<QList<int>>("typesPickedAfter");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("plainText");
        QTest::addColumn<PickBy>("pickedBy");
        const QList<int> none;
        QTest::newRow("no extension") << QStringLiteral("log") << none << none
                                      << QStringLiteral("log.txt") << true << PickBy::Keys;
        QTest::newRow("no extension, RTF") << QStringLiteral("log") << QList<int>{1} << none
                                           << QStringLiteral("log.rtf") << false << PickBy::Keys;
        QTest::newRow("no extension, then RTF")
            << QStringLiteral("记录") << none << QList<int>{1} << QStringLiteral("记录.rtf")
            << false << PickBy::Keys;
        QTest::newRow("no extension, RTF and back")
            << QStringLiteral("log") << QList<int>{1} << QList<int>{0} << QStringLiteral("log.txt")
            << true << PickBy::Keys;
        QTest::newRow("rtf") << QStringLiteral("log.rtf") << none << none
                             << QStringLiteral("log.rtf") << false << PickBy::Keys;
        QTest::newRow("rtf, RTF then text")
            << QStringLiteral("log.rtf") << QList<int>{1} << QList<int>{0}
            << QStringLiteral("log.rtf") << false << PickBy::Keys;
        QTest::newRow("txt, then RTF") << QStringLiteral("日志.txt") << none << QList<int>{1}
                                       << QStringLiteral("日志.txt") << true << PickBy::Keys;
        QTest::newRow("upper-case TXT, RTF") << QStringLiteral("LOG.TXT") << QList<int>{1} << none
                                             << QStringLiteral("LOG.TXT") << true << PickBy::Keys;
        QTest::newRow("other extension, text")
            << QStringLiteral("log.doc") << none << none << QStringLiteral("log.doc") << false
            << PickBy::Keys;
        // Picked with the mouse, in the list or with the wheel.
        QTest::newRow("rtf, RTF then text, in the list")
            << QStringLiteral("log.rtf") << QList<int>{1} << QList<int>{0}
            << QStringLiteral("log.rtf") << false << PickBy::MouseInList;
        QTest::newRow("no extension, then RTF, in the list")
            << QStringLiteral("记录") << none << QList<int>{1} << QStringLiteral("记录.rtf")
            << false << PickBy::MouseInList;
        QTest::newRow("txt, then RTF, with the wheel")
            << QStringLiteral("日志.txt") << none << QList<int>{1} << QStringLiteral("日志.txt")
            << true << PickBy::Wheel;
    }

    void saveNames() {
        QFETCH(QString, typed);
        QFETCH(QList<int>, typesPickedBefore);
        QFETCH(QList<int>, typesPickedAfter);
        QFETCH(QString, saved);
        QFETCH(bool, plainText);
        QFETCH(PickBy, pickedBy);
        const QString folder = FreshFolder(QStringLiteral("names"));
        TFrmMain window;
        window.show();
        WhenFileDialogShows(&window, [&](QFileDialog& dialog) {
            for (int type : typesPickedBefore)
                PickFileType(dialog, type, pickedBy);
            dialog.setDirectory(QDir::cleanPath(folder));
            TypeName(dialog, typed);
            for (int type : typesPickedAfter)
                PickFileType(dialog, type, pickedBy);
            ClickAccept(dialog);
        });
        QTest::mouseClick(window.BtnSave, Qt::LeftButton);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{saved});
        QCOMPARE(ReadAll(folder + saved),
                 plainText ? QByteArray("就绪\n")
                           : QByteArray::fromStdString(mirvex::test::RtfDocumentOf("就绪\n")));
        QCOMPARE(PaneText(window), QStringLiteral("就绪\n"));
    }

    // The save dialog opens at the file saved to last; before the first
    // save, beside path 1 (in the folder holding it), never inside a folder
    // that a run keeps in step.
    void saveDialogStart() {
        const QString base = FreshFolder(QStringLiteral("savestart"));
        QDir().mkpath(base + QStringLiteral("甲"));
        TFrmMain window;
        window.show();
        QList<Offered> offers;
        RecordOffers(window, offers);
        window.EditDir1->setText(base + QStringLiteral("甲/"));
        QTest::mouseClick(window.BtnSave, Qt::LeftButton);
        window.RdFileCountItem0->setChecked(true);
        window.EditDir1->setText(base + QStringLiteral("甲/没有.txt"));
        QTest::mouseClick(window.BtnSave, Qt::LeftButton);
        QCOMPARE(offers.size(), 2);
        QCOMPARE(offers[0].folder + u'/', base);
        QCOMPARE(offers[1].folder, base + QStringLiteral("甲"));
        for (const Offered& offer : offers) {
            QCOMPARE(offer.dialog, window.SaveDlg);
            QCOMPARE(offer.name, QString());
        }

        window.ExecFileDialog = [](QFileDialog& dialog) { return dialog.exec(); };
        SaveAs(window, base + QStringLiteral("甲/"), QStringLiteral("记录.rtf"));
        QVERIFY(QFile::exists(base + QStringLiteral("甲/记录.rtf")));
        offers.clear();
        RecordOffers(window, offers);
        window.EditDir1->setText(base);
        QTest::mouseClick(window.BtnSave, Qt::LeftButton);
        QCOMPARE(offers.size(), 1);
        QCOMPARE(offers[0].folder, base + QStringLiteral("甲"));
        QCOMPARE(offers[0].name, QStringLiteral("记录.rtf"));
    }

    // Right after start-up the saved document holds "就绪" and an empty line;
    // after Clear it is a valid document with no text. A word processor reads
    // both.
    void saveFreshAndCleared() {
        const QString folder = FreshFolder(QStringLiteral("fresh"));
        TFrmMain window;
        window.show();
        SaveAs(window, folder, QStringLiteral("fresh.rtf"));
        SaveAs(window, folder, QStringLiteral("fresh"));
        QTest::mouseClick(window.BtnClear, Qt::LeftButton);
        SaveAs(window, folder, QStringLiteral("cleared.rtf"));
        SaveAs(window, folder, QStringLiteral("cleared.txt"));

        QCOMPARE(ReadAll(folder + QStringLiteral("fresh.txt")), QByteArray("就绪\n"));
        QCOMPARE(ReadAll(folder + QStringLiteral("cleared.txt")), QByteArray());
        const QByteArray fresh = ReadAll(folder + QStringLiteral("fresh.rtf"));
        const QByteArray cleared = ReadAll(folder + QStringLiteral("cleared.rtf"));
        QVERIFY(fresh.startsWith("{\\rtf1\\ansi\\ansicpg936"));
        QVERIFY(cleared.startsWith("{\\rtf1\\ansi\\ansicpg936"));
        QVERIFY(cleared.trimmed().endsWith("}"));
        // The pane's font: 宋体 (GB2312), 9 points.
        QVERIFY(fresh.contains("\\fcharset134"));
        QVERIFY(fresh.contains("\\fs18"));

        const auto freshText = WordProcessorText(folder + QStringLiteral("fresh.rtf"));
        if (!freshText)
            QSKIP(qPrintable(NoWordProcessor()));
        QCOMPARE(*freshText, QStringLiteral("就绪\n"));
        // No text: at most the paragraph mark of the one empty paragraph.
        QCOMPARE(WordProcessorText(folder + QStringLiteral("cleared.rtf"))->trimmed(), QString());
    }

    // Saving over an existing file asks first, with 否 the default: no
    // leaves it as it was; yes replaces it, and the old file is in the trash.
    void saveOverExistingFile_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void saveOverExistingFile() {
        QFETCH(bool, replace);
        const QString folder = FreshFolder(QStringLiteral("existing"));
        const QString note = folder + QStringLiteral("重要.txt");
        WriteFile(note, 100000);
        const QByteArray old = ReadAll(note);
        TFrmMain window;
        window.show();
        window.Memo->setPlainText(QStringLiteral("新的记录"));
        bool asked = false;
        WhenModalShows<QMessageBox>(
            &window,
            [&](QMessageBox& box) {
                asked = true;
                QCOMPARE(box.windowTitle(), QStringLiteral("确认另存为"));
                QCOMPARE(box.text(), QStringLiteral("重要.txt 已存在。\n要替换它吗？"));
                QCOMPARE(box.defaultButton(), box.button(QMessageBox::No));
                QCOMPARE(box.escapeButton(), box.button(QMessageBox::No));
                box.button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            },
            [](QMessageBox& box) { box.reject(); });
        SaveAs(window, folder, QStringLiteral("重要.txt"));
        QVERIFY(asked);
        QCOMPARE(ReadAll(note), replace ? QByteArray("新的记录") : old);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("重要.txt")});
        const QString kept =
            qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/重要.txt");
        QCOMPARE(QFile::exists(kept), replace);
        if (replace)
            QCOMPARE(ReadAll(kept), old);
    }

    // A file that cannot be created gives "Cannot create file <path>." in the
    // standard error box, and nothing is written; the pane stays as it was
    // and saving again works.
    void saveNotCreated_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << QStringLiteral("没有/log.txt");
        QTest::newRow("read-only file") << QStringLiteral("readonly.txt");
    }

    void saveNotCreated() {
        QFETCH(QString, name);
        const QString folder = FreshFolder(QStringLiteral("fail"));
        const QString readOnly = folder + QStringLiteral("readonly.txt");
        WriteFile(readOnly, 7);
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        const auto writableAgain = qScopeGuard(
            [&] { QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner); });
        const QStringList before = TreeListing(folder);
        TFrmMain window;
        window.show();
        // Asked whether to replace the read-only file: yes.
        WhenModalShows<QMessageBox>(
            &window, [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); },
            [](QMessageBox& box) { box.reject(); });
        SaveAs(window, folder, name);
        QCOMPARE(ShownBoxes().size(), size_t(1));
        QCOMPARE(ShownBoxes()[0].caption, QStringLiteral("文件和文件夹同步工具Mirvex"));
        QCOMPARE(ShownBoxes()[0].text,
                 QStringLiteral("Cannot create file ") + folder + name + QStringLiteral("."));
        ShownBoxes().clear();
        QCOMPARE(TreeListing(folder), before);
        QCOMPARE(ReadAll(readOnly), QByteArray(7, 'x'));
        QCOMPARE(PaneText(window), QStringLiteral("就绪\n"));

        SaveAs(window, folder, QStringLiteral("again"));
        QVERIFY(ShownBoxes().empty());
        QVERIFY(QFile::exists(folder + QStringLiteral("again.txt")));
    }

    // A real folder run, saved as text and as rich text: the text file holds
    // the pane's text byte for byte, and a word processor reads every line
    // of the document in order, Chinese and RTF's special characters
    // included.
    void saveRealRunReadBack() {
        const QString side1 = FreshFolder(QStringLiteral("run/甲{1}"));
        const QString side2 = FreshFolder(QStringLiteral("run/乙\\2"));
        WriteFile(side1 + QStringLiteral("报告.txt"), 10);
        WriteFile(side1 + QStringLiteral("子目录/数据.bin"), 20);
        WriteFile(side2 + QStringLiteral("报告.txt"), 4);
        TFrmMain window;
        window.show();
        window.EditDir1->setText(side1);
        window.EditDir2->setText(side2);
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        const QString pane = PaneText(window);
        QVERIFY(pane.endsWith(ClosingLine()));
        QVERIFY(pane.contains(QStringLiteral("找到文件名:子目录")));

        SaveAs(window, Path(QStringLiteral("run/")), QStringLiteral("记录"));
        QCOMPARE(ReadAll(Path(QStringLiteral("run/记录.txt"))), pane.toUtf8());
        SaveAs(window, Path(QStringLiteral("run/")), QStringLiteral("记录.rtf"));
        const auto text = WordProcessorText(Path(QStringLiteral("run/记录.rtf")));
        if (!text)
            QSKIP(qPrintable(NoWordProcessor()));
        QCOMPARE(*text, pane);
    }

    // The help file beside the executable: opened with its program when it
    // is a file, of any date; otherwise the warning names the exact path.
    // When no program can be started to open it, a warning says so and
    // shows its path.
    void helpContents_data() {
        QTest::addColumn<QString>("present"); // "file", "old file", "folder" or ""
        QTest::addColumn<bool>("programStarts");
        QTest::addColumn<bool>("opened");
        QTest::newRow("file") << QStringLiteral("file") << true << true;
        QTest::newRow("file dated 1970") << QStringLiteral("old file") << true << true;
        QTest::newRow("missing") << QString() << true << false;
        QTest::newRow("folder of that name") << QStringLiteral("folder") << true << false;
        QTest::newRow("file, no program") << QStringLiteral("file") << false << true;
    }

    void helpContents() {
        QFETCH(QString, present);
        QFETCH(bool, programStarts);
        QFETCH(bool, opened);
        const QString folder = FreshFolder(QStringLiteral("程序/bin"));
        const QString help = folder + QStringLiteral("mirvex.chm");
        if (present == QStringLiteral("folder")) {
            QDir().mkpath(help);
        } else if (!present.isEmpty()) {
            WriteFile(help, 10);
            if (present == QStringLiteral("old file")) {
                QFile file(help);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
                                         QFileDevice::FileModificationTime));
            }
        }
        TFrmMain window;
        Desktop desktop;
        desktop.Attach(window);
        desktop.programStarts = programStarts;
        window.ExecutablePath = [&] { return folder + QStringLiteral("mirvex"); };
        window.MnuContent->trigger();
        if (opened) {
            QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(help)});
            if (programStarts)
                QVERIFY(desktop.warnings.isEmpty());
            else
                QCOMPARE(desktop.warnings,
                         (QStringList{QStringLiteral("系统提示"),
                                      QStringLiteral("无法打开以下文件：\n") + help}));
        } else {
            QVERIFY(desktop.opened.isEmpty());
            QCOMPARE(desktop.warnings, (QStringList{QStringLiteral("系统提示"),
                                                    QStringLiteral("没找到以下文件：") + help}));
        }
    }

    // The help path is the executable's folder part with "mirvex.chm" right
    // after it.
    void helpPath_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("help");
        QTest::newRow("folder") << QStringLiteral("/opt/tools/mirvex")
                                << QStringLiteral("/opt/tools/mirvex.chm");
        QTest::newRow("root") << QStringLiteral("/mirvex") << QStringLiteral("/mirvex.chm");
        QTest::newRow("Chinese folder") << QStringLiteral("/home/用户/工具/mirvex")
                                        << QStringLiteral("/home/用户/工具/mirvex.chm");
        QTest::newRow("no folder part") << QStringLiteral("mirvex") << QStringLiteral("mirvex.chm");
    }

    void helpPath() {
        QFETCH(QString, executable);
        QFETCH(QString, help);
        TFrmMain window;
        window.ExecutablePath = [&] { return executable; };
        QCOMPARE(window.HelpPath(), help);
    }

    // The real warning box: the exact text and caption, a warning icon and
    // one OK button, modal to the whole application.
    void helpMissingWarningBox() {
        TFrmMain window;
        window.show();
        window.ExecutablePath = [&] { return Path(QStringLiteral("nowhere/mirvex")); };
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality = Qt::NonModal;
        QTimer::singleShot(0, &window, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            buttons = box->standardButtons();
            modality = box->windowModality();
            box->button(QMessageBox::Ok)->click();
        });
        window.MnuContent->trigger();
        QCOMPARE(text,
                 QStringLiteral("没找到以下文件：") + Path(QStringLiteral("nowhere/mirvex.chm")));
        QCOMPARE(caption, QStringLiteral("系统提示"));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(modality, Qt::ApplicationModal);
    }

    // When no browser can be started for the user guide, the real warning
    // box says so and shows the guide's path, which can be selected and
    // copied.
    void noBrowserForGuide() {
        const QString program =
            FreshFolder(QStringLiteral("装好的/bin")) + QStringLiteral("mirvex");
        const QString guide = Path(QStringLiteral("装好的/share/mirvex/help/index.html"));
        WriteFile(guide, 10);
        TFrmMain window;
        window.show();
        window.ExecutablePath = [&] { return program; };
        QList<QUrl> opened;
        window.OpenWithShell = [&](const QUrl& target) {
            opened << target;
            return false;
        };
        QString text, caption, selected, copied;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextInteractionFlags flags;
        WhenMessageBoxShows(&window, [&](QMessageBox& box) {
            text = box.text();
            caption = box.windowTitle();
            icon = box.icon();
            auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label == nullptr)
                return;
            flags = label->textInteractionFlags();
            // Selected as a person does: a click before the path's first
            // character, at the start of the second line, and a click with
            // Shift after its last, at the end of the text; then copied with
            // the keys.
            if (!QTest::qWaitForWindowExposed(&box))
                return;
            const QRect area = label->contentsRect();
            const int lineSpacing = label->fontMetrics().lineSpacing();
            QTest::mouseClick(label, Qt::LeftButton, {},
                              QPoint(area.left(), area.top() + lineSpacing * 3 / 2));
            QTest::mouseClick(label, Qt::LeftButton, Qt::ShiftModifier, area.bottomRight());
            selected = label->selectedText();
            QApplication::clipboard()->clear();
            QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
            copied = QApplication::clipboard()->text();
        });
        window.MnuContent->trigger();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(guide)});
        QCOMPARE(text, QStringLiteral("无法打开浏览器。请在浏览器中打开以下文件：\n") + guide);
        QCOMPARE(caption, QStringLiteral("系统提示"));
        QCOMPARE(icon, QMessageBox::Warning);
        QVERIFY(flags.testFlag(Qt::TextSelectableByMouse));
        QCOMPARE(selected, guide);
        QCOMPARE(copied, guide);
    }

    // 访问本软件网站 opens the address the build was given; without one
    // (as in the tests' build) the item is hidden.
    void webPageOfTheBuild() {
        TFrmMain window;
        Desktop desktop;
        desktop.Attach(window);
        const QString configured = QStringLiteral(MIRVEX_WEB_PAGE);
        QCOMPARE(window.MnuWeb->isVisible(), !configured.isEmpty());
        window.MnuWeb->trigger();
        if (configured.isEmpty())
            QVERIFY(desktop.opened.isEmpty());
        else
            QCOMPARE(desktop.opened, QList<QUrl>{QUrl(configured)});
        QVERIFY(desktop.warnings.isEmpty());
    }

    // An address given to the window: the item shows and opens it; when no
    // browser starts, the warning shows the address. No address hides the
    // item again.
    void webPageGiven() {
        TFrmMain window;
        Desktop desktop;
        desktop.Attach(window);
        const QString address = QStringLiteral("https://mirvex.test/下载?v=1");
        window.SetWebPage(address);
        QVERIFY(window.MnuWeb->isVisible());
        window.MnuWeb->trigger();
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl(address)});
        QVERIFY(desktop.opened.front().isValid());
        QVERIFY(desktop.warnings.isEmpty());

        desktop.programStarts = false;
        window.MnuWeb->trigger();
        QCOMPARE(desktop.warnings,
                 (QStringList{QStringLiteral("系统提示"),
                              QStringLiteral("无法打开浏览器。请在浏览器中打开以下网址：\n") +
                                  address}));

        window.SetWebPage(QString());
        QVERIFY(!window.MnuWeb->isVisible());
    }

    // During a folder walk every command acts at a yield: Save writes the
    // log as it is then, and its dialog holds the walk while it is open;
    // Clear empties the pane and the walk goes on appending into it;
    // browsing changes the box but not the paths of the walk.
    void commandsAtYields() {
        const QString side1 = FreshFolder(QStringLiteral("walk1"));
        const QString side2 = FreshFolder(QStringLiteral("walk2"));
        WriteFile(side1 + QStringLiteral("a.txt"), 1);
        WriteFile(side1 + QStringLiteral("b.txt"), 2);
        WriteFile(side1 + QStringLiteral("c.txt"), 3);
        const QString saved = Path(QStringLiteral("walk-log.rtf"));
        const QString browsed = FreshFolder(QStringLiteral("elsewhere"));
        ProbeWindow window;
        window.show();
        window.EditDir1->setText(side1);
        window.EditDir2->setText(side2);
        window.ChkBoxAuto2->setChecked(false);
        int yieldsWhileSaving = -1;
        window.onYield = [&](int yield) {
            if (yield == 3) { // after a.txt
                WhenFileDialogShows(&window, [&](QFileDialog& dialog) {
                    // Events go on being handled while the dialog is open;
                    // the walk does not go on.
                    const int before = window.yields;
                    bool delivered = false;
                    QTimer::singleShot(0, &dialog, [&delivered] { delivered = true; });
                    const bool handled = QTest::qWaitFor([&delivered] { return delivered; });
                    yieldsWhileSaving = handled ? window.yields - before : -1;
                    dialog.setDirectory(temp_.path());
                    TypeName(dialog, QStringLiteral("walk-log.rtf"));
                    ClickAccept(dialog);
                });
                PostClick(window.BtnSave);
            }
            if (yield == 4) // after b.txt
                PostClick(window.BtnClear);
            if (yield == 5) { // after c.txt
                WhenFileDialogShows(&window,
                                    Choose(temp_.path() + u'/', QStringLiteral("elsewhere")));
                PostClick(window.BtnDir1);
            }
        };
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);

        QCOMPARE(yieldsWhileSaving, 0);
        const QString upToA = StartLine() + HeaderBlock(side1, side2) +
                              EntryLine(QStringLiteral(".")) + EntryLine(QStringLiteral("..")) +
                              EntryLine(QStringLiteral("a.txt")) +
                              SizeReport(side1 + QStringLiteral("a.txt"),
                                         side2 + QStringLiteral("a.txt"), 1, -1, true);
        QCOMPARE(ReadAll(saved),
                 QByteArray::fromStdString(mirvex::test::RtfDocumentOf(upToA.toStdString())));
        QCOMPARE(PaneText(window), EntryLine(QStringLiteral("c.txt")) +
                                       SizeReport(side1 + QStringLiteral("c.txt"),
                                                  side2 + QStringLiteral("c.txt"), 3, -1, true) +
                                       ClosingLine());
        QCOMPARE(window.EditDir1->text(), browsed);
        QCOMPARE(TreeListing(side2),
                 (QStringList{QStringLiteral("a.txt:1"), QStringLiteral("b.txt:2"),
                              QStringLiteral("c.txt:3")}));
        QVERIFY(window.BtnRun->isEnabled());
    }

    // 清空记录 can be taken back with Ctrl+Z in the pane, until a run starts.
    void clearUndoneInThePane() {
        TFrmMain window;
        window.show();
        QTest::keyClick(window.Memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(window.Memo, QStringLiteral("my notes"));
        const std::string before = window.Memo->Utf8Text();
        QTest::mouseClick(window.BtnClear, Qt::LeftButton);
        QCOMPARE(window.Memo->Utf8Text(), std::string());
        window.Memo->setFocus();
        QTest::keyClick(window.Memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window.Memo->Utf8Text(), before);
    }

    // Clear leaves no text at all; the next run begins with its own start
    // line.
    void clearThenRun() {
        const QString side1 = FreshFolder(QStringLiteral("clear1"));
        const QString side2 = FreshFolder(QStringLiteral("clear2"));
        TFrmMain window;
        window.show();
        QTest::keyClick(window.Memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(window.Memo, QStringLiteral("typed"));
        QTest::mouseClick(window.BtnClear, Qt::LeftButton);
        QCOMPARE(window.Memo->Utf8Text(), std::string());
        QCOMPARE(window.Memo->LineCount(), 1); // the empty line alone
        window.EditDir1->setText(side1);
        window.EditDir2->setText(side2);
        window.ChkBoxAuto2->setChecked(false);
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QVERIFY(PaneText(window).startsWith(StartLine() + HeaderBlock(side1, side2)));
    }
};

int main(int argc, char** argv) {
    UseTemporaryHome();
    MirvexApplication application(argc, argv);
    application.SetTitle(ApplicationTitle());
    RecordErrorBoxes(application);
    CommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "commands_test.moc"
