#pragma once

// What the program was started with, in the program's own encoding.

#include <string>
#include <vector>

namespace mirvex::platform {

// The arguments after the program's own name, as UTF-8. `argc` and `argv`
// are main's; where the system passes them there in another encoding, they
// are read from the system as it was given them.
std::vector<std::string> ProgramArguments(int argc, char** argv);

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
