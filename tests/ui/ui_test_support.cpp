#include "ui_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>

namespace uitest {

void UseTemporaryHome() {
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
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

std::vector<ShownBox>& ShownBoxes() {
    static std::vector<ShownBox> boxes;
    return boxes;
}

void RecordErrorBoxes(MirvexApplication& application) {
    application.SetErrorBox([](const QString& caption, const QString& text) {
        ShownBoxes().push_back({caption, text});
    });
}

void PostClick(QAbstractButton* button) {
    const QPointF local(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(local);
    QCoreApplication::postEvent(button,
                                new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button,
                                new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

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
        listing << base.relativeFilePath(info.filePath()) + u':' +
                       (info.isDir() ? QStringLiteral("-") : QString::number(info.size()));
    }
    listing.sort();
    return listing;
}

QString PaneText(const TFrmMain& window) {
    return window.Memo->Text();
}

QString HeaderBlock(const QString& folder1, const QString& folder2) {
    return QStringLiteral("注意：比较以第1个文件夹存在的文件名为基准！\n第1个比较目录名：") +
           folder1 + QStringLiteral("\n第2个比较目录名：") + folder2 + QStringLiteral("\n\n");
}

QString EntryLine(const QString& name) {
    return QStringLiteral("找到文件名:") + name + QStringLiteral("\n\n");
}

QString SizeReport(const QString& path1, const QString& path2, qint64 size1, qint64 size2,
                   bool copied) {
    QString report = QStringLiteral("文件1名称：") + path1 + QStringLiteral("\n文件2名称：") +
                     path2 + QStringLiteral("\n文件1的大小为：") + QString::number(size1) +
                     QStringLiteral("字节(Bytes).\n文件2的大小为：") + QString::number(size2) +
                     QStringLiteral("字节(Bytes).\n");
    if (size1 > size2)
        report += QStringLiteral("两个文件大小不同！文件1的大小大于文件2的大小。\n");
    else if (size1 < size2)
        report += QStringLiteral("两个文件大小不同！文件1的大小小于文件2的大小。\n");
    else
        report += QStringLiteral("文件1的与文件2的大小相同。\n");
    if (copied)
        report += QStringLiteral("文件同步完成！\n");
    return report + u'\n';
}

QString StartLine() {
    return QStringLiteral("开始比较并执行规定的动作......\n");
}
QString ClosingLine() {
    return QStringLiteral("比较和执行规定的动作结束！\n");
}

} // namespace uitest
