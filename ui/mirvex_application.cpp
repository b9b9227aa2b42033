#include "mirvex_application.h"

#include "error_text.h"
#include "form_style.h"
#include "qt_translation.h"

#include <QFont>
#include <QIcon>
#include <QMessageBox>

#include <exception>

// The resources live in this static library: register them by hand.
static void InitResources() {
    Q_INIT_RESOURCE(mirvex);
}

MirvexApplication::MirvexApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InitResources();
    setApplicationName(QStringLiteral("Mirvex"));
    setApplicationVersion(QStringLiteral(MIRVEX_VERSION));
    // The desktop entry's name, so that a desktop groups the window under it.
    setDesktopFileName(QStringLiteral(MIRVEX_APP_ID));
    setWindowIcon(QIcon(QStringLiteral(":/icons/mirvex.png")));
    // Closing the main window ends the program (the window asks for it), and
    // nothing else does: a message box left open must not end it.
    setQuitOnLastWindowClosed(false);
    // The forms ask for 宋体, which Linux desktops rarely have: fall back to
    // the Song-style CJK fonts closest to it in look and measure, then to
    // whatever CJK font there is.
    QFont::insertSubstitutions(
        QStringLiteral("宋体"),
        {QStringLiteral("SimSun"), QStringLiteral("NSimSun"), QStringLiteral("AR PL UMing CN"),
         QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK SC"),
         QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
         QStringLiteral("WenQuanYi Zen Hei")});
    setStyle(new FormStyle);
    InstallQtChineseTranslation(*this);
}

MirvexApplication* MirvexApplication::Instance() {
    return qobject_cast<MirvexApplication*>(QCoreApplication::instance());
}

bool MirvexApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error.what());
    } catch (...) {
        // An error of an unknown kind carries no message.
        ShowException(std::string());
    }
    return false;
}

void MirvexApplication::ShowException(const std::string& message) {
    ShowErrorBox(title_, ErrorBoxText(message));
}

void MirvexApplication::ShowStandardError(const std::string& message) {
    ShowStandardErrorText(ErrorBoxText(message));
}

void MirvexApplication::ShowStandardErrorText(const QString& text) {
    if (MirvexApplication* application = Instance()) {
        application->ShowErrorBox(application->title_, text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), ApplicationTitle(), text);
}

void MirvexApplication::ShowErrorBox(const QString& caption, const QString& text) {
    if (errorBox_) {
        errorBox_(caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QString ApplicationTitle() {
    return QStringLiteral("文件和文件夹同步工具Mirvex");
}

QString ErrorBoxText(const std::string& message) {
    return QString::fromStdString(mirvex::ErrorReportText(message));
}
