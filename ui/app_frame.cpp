#include "app_frame.h"

#include "UAboutBox.h"
#include "UMain.h"
#include "mirvex_application.h"

#include <QScopeGuard>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace {

QtMessageHandler qtMessageHandler = nullptr;

// Qt ends the program with abort(), and a core dump, when its platform
// plugin cannot start, as happens where no display can be opened. While the
// application object is made, a fatal message ends the program with this
// explanation and exit status 1 instead; Qt's own warnings before it name
// the cause.
void EndWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (qtMessageHandler != nullptr)
            qtMessageHandler(type, context, message);
        return;
    }
    std::fputs("mirvex: the window needs a display, and none could be opened "
               "(DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM).\n"
               "mirvex-cli runs the same comparisons without one, for example:\n"
               "    mirvex-cli --by=date --no-sync data/ backup/\n"
               "'mirvex-cli --help' lists its options.\n",
               stderr);
    std::_Exit(1);
}

} // namespace

int RunApplication(int& argc, char** argv) {
    std::optional<MirvexApplication> application;
    std::unique_ptr<TFrmMain> FrmMain;
    std::unique_ptr<TAboutBox> AboutBox;
    auto report = [&](const std::string& message) {
        if (application)
            application->ShowException(message);
        else
            std::fprintf(stderr, "mirvex: %s\n", ErrorBoxText(message).toLocal8Bit().constData());
    };
    try {
        {
            qtMessageHandler = qInstallMessageHandler(EndWithoutDisplay);
            const auto restore = qScopeGuard([] { qInstallMessageHandler(qtMessageHandler); });
            application.emplace(argc, argv);
        }
        application->SetTitle(ApplicationTitle());
        FrmMain = std::make_unique<TFrmMain>();
        AboutBox = std::make_unique<TAboutBox>();
        FrmMain->SetAboutBox(AboutBox.get());
        FrmMain->show();
        application->exec();
    } catch (const std::exception& error) {
        report(error.what());
    } catch (...) {
        report(std::string());
    }
    return 0;
}
