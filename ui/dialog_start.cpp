#include "dialog_start.h"

#include "path_parts.h"

#include <QDir>
#include <QFileInfo>

namespace {

// `path` made absolute from the working folder and cleaned of "." and "..";
// no trailing '/' except for the root.
QString Absolute(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// `folder` itself when it exists, otherwise the nearest existing folder
// above it (the root at worst).
QString NearestExistingFolder(QString folder) {
    while (!QFileInfo(folder).isDir()) {
        const QString above = QFileInfo(folder).path();
        if (above == folder)
            break;
        folder = above;
    }
    return folder;
}

} // namespace

DialogStart FileDialogStart(const QString& path) {
    const QString absolute = Absolute(path);
    const QFileInfo info(absolute);
    if (info.isDir())
        return {absolute, {}};
    const QString folder = info.path();
    // A path ending in a separator names a folder: there is no file name
    // to offer.
    const bool namesAFolder = !path.isEmpty() && mirvex::NamePart(path.toStdString()).empty();
    if (namesAFolder || !QFileInfo(folder).isDir())
        return {NearestExistingFolder(folder), {}};
    return {folder, info.fileName()};
}

QString FolderDialogStart(const QString& path) {
    return NearestExistingFolder(Absolute(path));
}

QString FolderBeside(const QString& path) {
    if (path.isEmpty())
        return QDir::currentPath();
    return NearestExistingFolder(QFileInfo(Absolute(path)).path());
}
