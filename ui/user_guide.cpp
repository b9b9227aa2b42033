#include "user_guide.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString InstalledUserGuide(const QString& executablePath) {
    // Set by the build: the guide's place relative to the executable's
    // folder, and relative to a data folder.
    const QString besideProgram = QDir::cleanPath(
        QFileInfo(executablePath).absoluteDir().filePath(QStringLiteral(MIRVEX_GUIDE_FROM_BINDIR)));
    if (QFileInfo(besideProgram).isFile())
        return besideProgram;
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral(MIRVEX_GUIDE_IN_DATADIR));
}
