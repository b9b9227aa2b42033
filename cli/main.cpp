// mirvex-cli: the compare-and-synchronise engine without a window.

#include "cli_host.h"
#include "cli_options.h"
#include "error_text.h"
#include "run_command.h"

#include <cstdio>
#include <exception>
#include <string>

#ifndef MIRVEX_VERSION
#define MIRVEX_VERSION "unknown"
#endif

namespace {

enum ExitStatus { kDone = 0, kRunError = 1, kUsage = 2, kCopyFailed = 3 };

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
        break;
    }

    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    CliHost host(parsed.options, stdout);
    CliHost::CatchInterrupts();
    try {
        mirvex::RunCommand(host);
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "mirvex-cli: %s\n", mirvex::ErrorReportText(error.what()).c_str());
        return kRunError;
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "mirvex-cli: the log could not be written.\n");
        return kRunError;
    }
    return host.FailedCopies() > 0 ? kCopyFailed : kDone;
}
