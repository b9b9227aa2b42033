// On POSIX systems the arguments are bytes as given, which the program
// takes as UTF-8, and a shell reports a program that SIGINT ended as 128
// plus the signal's number.

#include "program_arguments.h"

#include <csignal>

namespace mirvex::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

int InterruptedExitStatus() {
    return 128 + SIGINT;
}

} // namespace mirvex::platform
