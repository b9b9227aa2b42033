// On Windows main's arguments are in the ANSI code page, where a character
// outside it (子 on a Western system) is lost as '?': the arguments are
// read again from the command line as the system keeps it, in UTF-16.
// Programs that Ctrl+C ends report STATUS_CONTROL_C_EXIT.

#include "program_arguments.h"

#include "wide_text.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>

namespace mirvex::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> utf8;
    for (int i = 1; i < count; ++i)
        utf8.push_back(Narrow(arguments[i]));
    ::LocalFree(arguments);
    return utf8;
}

int InterruptedExitStatus() {
    return static_cast<int>(STATUS_CONTROL_C_EXIT);
}

// Such statuses are NTSTATUS codes, which are read in hexadecimal.
std::string ExitStatusText(int status) {
    if (status >= 0 && status < 256)
        return std::to_string(status);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

std::vector<EndingRequest> EndingRequests() {
    return {{static_cast<int>(STATUS_CONTROL_C_EXIT),
             "Ctrl+Break, the console closed, a logoff or a shutdown"}};
}

} // namespace mirvex::platform
