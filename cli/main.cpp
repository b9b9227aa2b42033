// mirvex-cli: the compare-and-synchronise engine without a window.

#include "cli_host.h"
#include "cli_options.h"
#include "error_text.h"
#include "run_command.h"
#include "saved_log.h"
#include "undo_run.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#ifndef MIRVEX_VERSION
#define MIRVEX_VERSION "unknown"
#endif

namespace {

enum ExitStatus {
    kDone = 0,
    kRunError = 1,
    kUsage = 2,
    kStepFailed = 3,
    kStopped = 130, // 128 + SIGINT, as a shell reports a program Ctrl+C ended
};

void ReportSaveFailure(const mirvex::platform::WriteOutcome& outcome, const std::string& path) {
    const std::string message = mirvex::SaveFailureMessage(outcome, path);
    std::fprintf(stderr, "mirvex-cli: %s (%s)\n", mirvex::ErrorReportText(message).c_str(),
                 outcome.detail.c_str());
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

    // The saved log is written as the run goes: a place where it cannot go
    // is found out now, before anything is compared or copied.
    const auto& savePath = parsed.options.saveLogPath;
    std::optional<mirvex::SavedLog> saved;
    if (savePath) {
        saved.emplace(*savePath);
        if (!saved->Outcome().Written()) {
            ReportSaveFailure(saved->Outcome(), *savePath);
            return kUsage;
        }
    }

    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    CliHost host(parsed.options, stdout, saved ? &*saved : nullptr);
    CliHost::CatchInterrupts();
    bool runError = false;
    try {
        if (parsed.action == CliAction::Undo) {
            mirvex::UndoLastRun(host);
        } else if (const mirvex::RunResult result = mirvex::RunCommand(host);
                   result.end == mirvex::RunEnd::Refused) {
            // Nothing was done: the words name each path that names nothing.
            std::fprintf(stderr, "mirvex-cli: %s\n", result.refusal.c_str());
            return kUsage;
        }
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "mirvex-cli: %s\n", mirvex::ErrorReportText(error.what()).c_str());
        runError = true;
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "mirvex-cli: the log could not be written.\n");
        runError = true;
    }
    // The log is saved after an error too: it tells how far the run got.
    if (saved) {
        const mirvex::platform::WriteOutcome outcome = saved->Finish();
        if (!outcome.Written()) {
            ReportSaveFailure(outcome, *savePath);
            runError = true;
        }
    }
    if (runError)
        return kRunError;
    if (CliHost::Interrupted())
        return kStopped;
    return host.Failures() > 0 ? kStepFailed : kDone;
}
