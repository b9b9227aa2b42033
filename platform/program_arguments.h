#pragma once

// What the program was started with, in the program's own encoding.

#include <string>
#include <vector>

namespace mirvex::platform {

// The arguments after the program's own name, as UTF-8. `argc` and `argv`
// are main's; where the system passes them there in another encoding, they
// are read from the system as it was given them. Where the system's rules
// would read a quoted path's closing separator and quote ("C:\新 备份\")
// as a quote inside the argument, the argument ends there, separator kept:
// no path holds a quote there.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Whether `argument` is one of the system's own ways to ask a program for
// help, beyond "-h" and "--help" ("/?" and "-?" on Windows).
bool AsksForHelpTheSystemsWay(const std::string& argument);

// What is wrong with an argument that the system's rules for taking a
// command line apart have spoilt, in words that name the likely cause and
// the forms that work; empty when nothing is.
std::string SpoiltArgumentProblem(const std::string& argument);

// The exit status of a program that ends because the user interrupted it
// (Ctrl+C), as the system's shells know it.
int InterruptedExitStatus();

// How the exit statuses read where the system's shells show them.
std::string ExitStatusText(int status);

// The system's other requests that end the program at once, after removing
// the temporary file of a copy in progress (see EndCleanlyOnStopRequests),
// and the status each ends it with.
struct EndingRequest {
    int status;
    std::string what; // the request, as its users know it
};
std::vector<EndingRequest> EndingRequests();

} // namespace mirvex::platform
