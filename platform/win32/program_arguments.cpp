// On Windows main's arguments are in the ANSI code page, where a character
// outside it (子 on a Western system) is lost as '?': the arguments are
// read again from the command line as the system keeps it, in UTF-16, and
// taken apart here. Programs that Ctrl+C ends report STATUS_CONTROL_C_EXIT.

#include "program_arguments.h"

#include "command_line_split.h"
#include "wide_text.h"

#include <windows.h>

#include <cstdio>

namespace mirvex::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    const wchar_t* line = ::GetCommandLineW();
    if (line == nullptr)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> utf8;
    for (const std::wstring& argument : SplitCommandLine(line))
        utf8.push_back(Narrow(argument));
    return utf8;
}

bool AsksForHelpTheSystemsWay(const std::string& argument) {
    return argument == "/?" || argument == "-?";
}

std::string SpoiltArgumentProblem(const std::string& argument) {
    if (argument.find('"') == std::string::npos)
        return {};
    return "参数中有引号（\"），Windows 的路径不能含有引号：" + argument +
           "\n路径末尾的 \\ 紧跟引号时，Windows 把 \\\" 读作引号本身。请写成 \\\\\" "
           "（两个 \\），或去掉末尾的 \\。";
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
