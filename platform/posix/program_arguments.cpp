// On POSIX systems the arguments are bytes as given, which the program
// takes as UTF-8, and a shell reports a program that a signal ended as
// 128 plus the signal's number.

#include "program_arguments.h"

#include <csignal>
#include <string>

namespace mirvex::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool AsksForHelpTheSystemsWay(const std::string&) {
    return false;
}

// The shell has taken the arguments apart by its own rules already.
std::string SpoiltArgumentProblem(const std::string&) {
    return {};
}

int InterruptedExitStatus() {
    return 128 + SIGINT;
}

std::string ExitStatusText(int status) {
    return std::to_string(status);
}

std::vector<EndingRequest> EndingRequests() {
    return {{128 + SIGHUP, "SIGHUP"}, {128 + SIGTERM, "SIGTERM"}};
}

} // namespace mirvex::platform
