/*
 * Gives the window tests a private home, a recorder for error boxes, posted clicks, sample files
 * and the expected log texts. A test program redirects its folders first, then installs the
 * recorder; the box list is one per process, so entries stay until a test clears them. Broken
 * setup ends the program through qFatal instead of returning an error to the caller.
 */
#include "ui_test_support.h"

#include "expected_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>

namespace uitest {

void UseTemporaryHome() {
    // Static, so the folder outlives every window and is removed only at program exit; a plain
    // local would delete it on return, leaving the variables pointing at nothing.
    static QTemporaryDir home;
    if (!home.isValid())
        qFatal("cannot make a temporary home folder");
    const QDir root(home.path());
    const char* variables[][2] = {{"HOME", "home"},
                                  {"XDG_DATA_HOME", "data"},
                                  {"XDG_STATE_HOME", "state"},
                                  {"XDG_CONFIG_HOME", "config"},
                                  {"XDG_CACHE_HOME", "cache"},
                                  {"XDG_RUNTIME_DIR", "runtime"},
                                  {"XDG_DATA_DIRS", "system-data"}};
    for (const auto& [variable, folder] : variables) {
        const QString path = root.filePath(QString::fromUtf8(folder));
        if (!QDir().mkpath(path))
            qFatal("cannot make %s", qPrintable(path));
        qputenv(variable, QFile::encodeName(path));
    }
    // The XDG base directory rules want the runtime folder open to its owner alone, which mkpath
    // does not ensure under a usual umask.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

std::vector<ShownBox>& ShownBoxes() {
    static std::vector<ShownBox> boxes;
    return boxes;
}

void RecordErrorBoxes(MirvexApplication& application) {
    application.SetErrorBox([](const QString& caption, const QString& text) {
        // Returns at once, so a run that reports an error goes on without waiting for an answer.
        ShownBoxes().push_back({caption, text});
    });
}

const RunStatus& StatusOf(const TFrmMain& window) {
    const auto* status = window.findChild<RunStatus*>();
    if (status == nullptr)
        qFatal("the window has no status bar account");
    return *status;
}

// Both events are queued before either is handled, so a click posted during a yield takes effect
// when input is next handled. The event queue owns and deletes them, hence the bare new.
void PostClick(QAbstractButton* button) {
    const QPointF local(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(local);
    QCoreApplication::postEvent(button,
                                new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // The buttons argument is the state after the event: left is still down after the press,
    // nothing after the release.
    QCoreApplication::postEvent(button,
                                new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// Equal sizes give identical contents, and size 0 an empty file. A folder that cannot be made
// shows up as a failed open.
void WriteFile(const QString& path, int size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(QByteArray(size, 'x'));
}

QStringList TreeListing(const QString& root) {
    QStringList listing;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // With root /t, a 3-byte /t/sub/f.txt gives "sub/f.txt:3" and its folder "sub:-".
        listing << base.relativeFilePath(info.filePath()) + u':' +
                       (info.isDir() ? QStringLiteral("-") : QString::number(info.size()));
    }
    // QDirIterator promises no order, so listings compare equal only once sorted.
    listing.sort();
    return listing;
}

QString PaneText(const TFrmMain& window) {
    return window.Memo->Text();
}

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

QString HeaderBlock(const QString& folder1, const QString& folder2) {
    return FromUtf8(mirvex::test::HeaderBlock(folder1.toStdString(), folder2.toStdString()));
}

QString EntryLine(const QString& name) {
    return FromUtf8(mirvex::test::EntryLine(name.toStdString()));
}

QString SizeReport(const QString& path1, const QString& path2, qint64 size1, qint64 size2,
                   bool copied) {
    return FromUtf8(
        mirvex::test::SizeReport(path1.toStdString(), path2.toStdString(), size1, size2, copied));
}

QString StartLine() {
    return FromUtf8(mirvex::test::StartLine());
}

QString ClosingLine() {
    return FromUtf8(mirvex::test::ClosingLine());
}

QString StoppedLine() {
    return QStringLiteral("操作已被用户停止！\n");
}

} // namespace uitest
