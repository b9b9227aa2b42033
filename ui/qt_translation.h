#pragma once

class QCoreApplication;

// Puts Qt's own Simplified Chinese texts (the file dialogs, the standard
// buttons, the text boxes' context menus) in place of its English ones,
// whatever the system's language: every text of the program itself is
// Chinese. Gives false when Qt's translations are not installed, in which
// case Qt's texts stay English.
bool InstallQtChineseTranslation(QCoreApplication& application);
