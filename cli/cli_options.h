#pragma once

#include "run_settings.h"

#include <optional>
#include <string>

namespace mirvex::cli {

// The settings of one command-line run, at the window's fresh-start defaults.
struct CliOptions {
    RunScope runScope = RunScope::Folders;
    ComparisonMethod comparisonMethod = ComparisonMethod::BySize;
    SyncMethod syncMethod = SyncMethod::NewerOrLargerWins;
    bool autoSync = true;
    bool includeSubfolders = true;
    bool autoCreateFolders = true;
    bool twoWay = true;
    bool keepReplacedFiles = true; // a file replaced goes to the trash
    bool dryRun = false;           // compare and report, change nothing
    std::optional<std::string> saveLogPath;
    std::string path1;
    std::string path2;
};

enum class CliAction { Run, Undo, Help, Version, UsageError };

struct ParsedCommandLine {
    CliAction action = CliAction::Run;
    CliOptions options;
    std::string error; // for UsageError: what is wrong, naming the argument
};

// Reads the arguments (without the program name). Looks at nothing on disk:
// the paths go to the engine as they are given. Undo takes no paths.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// The help text, with the system's separator and exit statuses.
std::string UsageText();

} // namespace mirvex::cli
