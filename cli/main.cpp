// mirvex-cli: the compare-and-synchronise engine without a window.

#include "cli_host.h"
#include "cli_options.h"
#include "console_output.h"
#include "error_text.h"
#include "program_arguments.h"
#include "run_command.h"
#include "saved_log.h"
#include "undo_run.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#ifndef MIRVEX_VERSION
#define MIRVEX_VERSION "unknown"
#endif

namespace {

// How a run ended; a run stopped by Ctrl+C ends with the status the
// system's shells know for it (platform::InterruptedExitStatus).
enum ExitStatus {
    kDone = 0,
    kRunError = 1,
    kUsage = 2,
    kStepFailed = 3,
};

void Print(std::FILE* stream, const std::string& text) {
    mirvex::platform::WriteText(stream, text);
}

// A line on standard error, after the program's name.
void Complain(const std::string& text) {
    Print(stderr, "mirvex-cli: " + text + "\n");
}

void ReportSaveFailure(const mirvex::platform::WriteOutcome& outcome, const std::string& path) {
    const std::string message = mirvex::SaveFailureMessage(outcome, path);
    Complain(mirvex::ErrorReportText(message) + " (" + outcome.detail + ")");
}

} // namespace

int main(int argc, char** argv) {
    using namespace mirvex::cli;
    mirvex::platform::PrepareStandardStreams();
    const std::vector<std::string> arguments = mirvex::platform::ProgramArguments(argc, argv);
    std::vector<const char*> argumentTexts;
    argumentTexts.reserve(arguments.size());
    for (const std::string& argument : arguments)
        argumentTexts.push_back(argument.c_str());
    const ParsedCommandLine parsed =
        ParseCommandLine(static_cast<int>(argumentTexts.size()), argumentTexts.data());
    switch (parsed.action) {
    case CliAction::Help:
        Print(stdout, UsageText());
        return kDone;
    case CliAction::Version:
        Print(stdout, std::string("mirvex-cli ") + MIRVEX_VERSION + "\n");
        return kDone;
    case CliAction::UsageError:
        Complain(parsed.error + "\nTry 'mirvex-cli --help'.");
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
            Complain(result.refusal);
            return kUsage;
        }
    } catch (const std::exception& error) {
        std::fflush(stdout);
        Complain(mirvex::ErrorReportText(error.what()));
        runError = true;
    }
    if (std::fflush(stdout) != 0) {
        Complain("the log could not be written.");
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
        return mirvex::platform::InterruptedExitStatus();
    return host.Failures() > 0 ? kStepFailed : kDone;
}
