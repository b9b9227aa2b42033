// mirvex-cli: the compare-and-synchronise engine without a window.

#include "cli_host.h"
#include "cli_options.h"
#include "error_text.h"
#include "file_system.h"
#include "rtf_document.h"
#include "run_command.h"
#include "undo_run.h"

#include <cstdio>
#include <exception>
#include <string>

#ifndef MIRVEX_VERSION
#define MIRVEX_VERSION "unknown"
#endif

namespace {

enum ExitStatus { kDone = 0, kRunError = 1, kUsage = 2, kSomethingFailed = 3 };

// Writes the whole log as the window's Save does; false (and a message) when
// the file cannot be written.
bool SaveLog(const mirvex::cli::CliHost& host, const std::string& path) {
    using Failure = mirvex::platform::WriteOutcome::Failure;
    const auto outcome =
        mirvex::platform::WriteWholeFile(path, mirvex::RtfDocumentOf(host.Stream().Text()));
    if (outcome.Written())
        return true;
    const std::string message = outcome.failure == Failure::NotCreated
                                    ? "Cannot create file " + path
                                    : std::string("Failed to Save Stream");
    std::fprintf(stderr, "mirvex-cli: %s (%s)\n", mirvex::ErrorReportText(message).c_str(),
                 outcome.detail.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    using namespace mirvex::cli;
    const ParsedCommandLine parsed = ParseCommandLine(argc - 1, argv + 1);
    switch (parsed.action) {
    case CliAction::Help:
        std::fputs(UsageText(), stdout);
        return kDone;
    case CliAction::Version:
        std::printf("mirvex-cli %s\n", MIRVEX_VERSION);
        return kDone;
    case CliAction::UsageError:
        std::fprintf(stderr, "mirvex-cli: %s\nTry 'mirvex-cli --help'.\n", parsed.error.c_str());
        return kUsage;
    case CliAction::Run:
    case CliAction::Undo:
        break;
    }

    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    CliHost host(parsed.options, stdout);
    CliHost::CatchInterrupts();
    int status = kDone;
    try {
        if (parsed.action == CliAction::Undo)
            mirvex::UndoLastRun(host);
        else
            mirvex::RunCommand(host);
        if (host.Failures() > 0)
            status = kSomethingFailed;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "mirvex-cli: %s\n", mirvex::ErrorReportText(error.what()).c_str());
        status = kRunError;
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "mirvex-cli: the log could not be written.\n");
        status = kRunError;
    }
    // The log is saved after an error too: it tells how far the run got.
    const auto& savePath = parsed.options.saveLogPath;
    if (savePath && !SaveLog(host, *savePath))
        status = kRunError;
    return status;
}
