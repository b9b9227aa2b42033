#include "app_frame.h"

#include "UAboutBox.h"
#include "UMain.h"
#include "mirvex_application.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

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
        application.emplace(argc, argv);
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
