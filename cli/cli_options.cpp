#include "cli_options.h"

#include "console_output.h"
#include "path_parts.h"
#include "program_arguments.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace mirvex::cli {

namespace {

ParsedCommandLine UsageError(std::string message) {
    ParsedCommandLine parsed;
    parsed.action = CliAction::UsageError;
    parsed.error = std::move(message);
    return parsed;
}

// One of the two choices of an option, by the word that names it.
template <typename Setting> struct NamedChoice {
    std::string_view word;
    Setting setting;
};

// Sets `setting` to the choice that `value` names; false, leaving it as it
// was, when `value` names neither.
template <typename Setting>
bool Choose(Setting& setting, std::string_view value, NamedChoice<Setting> first,
            NamedChoice<Setting> second) {
    if (value == first.word)
        setting = first.setting;
    else if (value == second.word)
        setting = second.setting;
    else
        return false;
    return true;
}

// What became of an option that takes a value.
enum class ValueOption { Taken, BadValue, Unknown };

// Applies an option given as "--name=value"; one given without '=' has an
// empty value, which none of them accepts.
ValueOption ReadValueOption(std::string_view name, std::string_view value, CliOptions& o) {
    bool taken = false;
    if (name == "--scope") {
        taken =
            Choose(o.runScope, value, {"file", RunScope::FilePair}, {"folder", RunScope::Folders});
    } else if (name == "--by") {
        taken = Choose(o.comparisonMethod, value, {"date", ComparisonMethod::ByDate},
                       {"size", ComparisonMethod::BySize});
    } else if (name == "--wins") {
        // A backup that goes one way is already one where the newer wins.
        if (o.syncMethod == SyncMethod::OnlyIntoPath2)
            taken = value == "newer";
        else
            taken = Choose(o.syncMethod, value, {"older", SyncMethod::OlderOrSmallerWins},
                           {"newer", SyncMethod::NewerOrLargerWins});
    } else if (name == "--replaced") {
        taken = Choose(o.keepReplacedFiles, value, {"trash", true}, {"delete", false});
    } else if (name == "--save-log") {
        taken = !value.empty();
        if (taken)
            o.saveLogPath = std::string(value);
    } else {
        return ValueOption::Unknown;
    }
    return taken ? ValueOption::Taken : ValueOption::BadValue;
}

// Applies an option given as a bare "--name": an action, or a setting
// turned off or on. False when there is no such option.
bool ReadSwitch(std::string_view name, ParsedCommandLine& parsed) {
    CliOptions& o = parsed.options;
    if (name == "--help")
        parsed.action = CliAction::Help;
    else if (name == "--version")
        parsed.action = CliAction::Version;
    else if (name == "--undo")
        parsed.action = CliAction::Undo;
    else if (name == "--no-sync")
        o.autoSync = false;
    else if (name == "--dry-run")
        o.dryRun = true;
    else if (name == "--no-subfolders")
        o.includeSubfolders = false;
    else if (name == "--no-create")
        o.autoCreateFolders = false;
    else if (name == "--one-way")
        o.twoWay = false;
    else if (name == "--only-into-path2")
        o.syncMethod = SyncMethod::OnlyIntoPath2;
    else
        return false;
    return true;
}

// Applies one option: "-n", "--name" or "--name=value". Gives what is
// wrong with it, if anything.
std::optional<std::string> ReadOption(std::string_view arg, ParsedCommandLine& parsed) {
    if (arg == "-n") {
        parsed.options.dryRun = true;
        return std::nullopt;
    }
    // The one-way backup is one where the newer or larger file wins.
    if (arg == "--only-into-path2" && parsed.options.syncMethod == SyncMethod::OlderOrSmallerWins)
        return "--only-into-path2 cannot be used with --wins=older";
    if (arg.substr(0, 2) == "--") {
        const auto eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        if (eq == std::string_view::npos && ReadSwitch(name, parsed))
            return std::nullopt;
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : arg.substr(eq + 1);
        switch (ReadValueOption(name, value, parsed.options)) {
        case ValueOption::Taken:
            return std::nullopt;
        case ValueOption::BadValue:
            return "bad value in " + std::string(arg);
        case ValueOption::Unknown:
            break;
        }
    }
    return "unknown option: " + std::string(arg);
}

// What is wrong with the command line as a whole, once every argument is
// read, if anything: a run takes two paths, an undo none and no dry run.
std::optional<std::string> CheckCombination(const ParsedCommandLine& parsed,
                                            std::size_t pathCount) {
    if (parsed.action == CliAction::Undo) {
        if (pathCount != 0)
            return "--undo takes no paths, got " + std::to_string(pathCount);
        // An undo changes files: there is no dry run of it.
        if (parsed.options.dryRun)
            return "--undo cannot be a dry run (-n, --dry-run)";
    } else if (pathCount != 2) {
        return "expected two paths, PATH1 and PATH2, got " + std::to_string(pathCount);
    }
    return std::nullopt;
}

// The columns a word takes on a terminal: a character beyond ASCII in the
// help is Chinese, which takes two.
std::size_t Columns(const std::string& word) {
    std::size_t columns = 0;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            columns += byte < 0x80 ? 1 : 2;
    }
    return columns;
}

// One exit status of the help text: the status, then what it means,
// wrapped at the help's width beneath the others' words; a status too wide
// for its column stands on a line of its own.
std::string StatusLines(const std::string& status, const std::string& meaning) {
    constexpr std::size_t kIndent = 7;
    constexpr std::size_t kWidth = 72;
    std::string lines = "  " + status;
    std::size_t column = lines.size();
    if (column + 2 > kIndent) {
        lines += '\n';
        column = 0;
    }
    bool lineStarted = false;
    std::size_t at = 0;
    while (at < meaning.size()) {
        std::size_t end = meaning.find_first_of(" \n", at);
        if (end == std::string::npos)
            end = meaning.size();
        const std::string word = meaning.substr(at, end - at);
        if (lineStarted && column + 1 + Columns(word) > kWidth) {
            lines += '\n';
            column = 0;
            lineStarted = false;
        }
        if (!lineStarted) {
            lines += std::string(kIndent - std::min(column, kIndent), ' ');
            column = kIndent;
        } else {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += Columns(word);
        lineStarted = true;
        if (end < meaning.size() && meaning[end] == '\n') {
            lines += '\n';
            column = 0;
            lineStarted = false;
        }
        at = end + 1;
    }
    return lines + '\n';
}

} // namespace

std::string UsageText() {
    std::string text =
        "Usage: mirvex-cli [OPTIONS] PATH1 PATH2\n"
        "   or: mirvex-cli --undo\n"
        "Compare two files or two folders and bring them into step.\n"
        "\n"
        "  --scope=file|folder   compare the two files, or the two folders (default\n"
        "                        folder): in folder scope a path that names a folder\n"
        "                        means that folder, one that names a regular file\n"
        "                        the folder it lies in, and one that ends in '" +
        FolderSeparator() +
        "' that\n"
        "                        folder even when it is missing (a new folder, made\n"
        "                        by the run); any other path (a typing mistake, a\n"
        "                        link that leads nowhere, a pipe, a socket, a device)\n"
        "                        is refused and nothing is done\n"
        "  --by=date|size        compare by last-write date or by size (default size)\n"
        "  --wins=older|newer    the older or smaller file wins, or the newer or\n"
        "                        larger one (default newer)\n"
        "  --no-sync             copy no file; sub-folders missing on the other side\n"
        "                        are still created unless --no-create is given\n"
        "  -n, --dry-run         compare and report only: copy no file, create no\n"
        "                        folder\n"
        "  --no-subfolders       do not walk sub-folders\n"
        "  --no-create           do not create folders missing on the other side:\n"
        "                        neither sub-folders nor a missing PATH2 itself (nor\n"
        "                        PATH1 on the way back); a missing folder is made\n"
        "                        only where its parent is there\n"
        "  --one-way             do not walk back from PATH2 to PATH1\n"
        "  --only-into-path2     a backup that goes one way: the newer or larger file\n"
        "                        wins, but only files of PATH1 are copied, into\n"
        "                        PATH2; nothing under PATH1 is written or created\n"
        "  --replaced=trash|delete\n"
        "                        a file that a copy replaces goes to the trash, from\n"
        "                        where it can be restored (default), or is deleted\n"
        "  --undo                undo the last run not yet undone, newest change\n"
        "                        first (takes no paths)\n"
        "  --save-log=FILE       also write the log to FILE as the run goes: UTF-8\n"
        "                        text when FILE ends in .txt, otherwise a Rich Text\n"
        "                        Format document\n"
        "  -h, --help            show this text\n"
        "  --version             show the version\n"
        "\n"
        "The run log goes to standard output. Ctrl+C stops a folder walk after the\n"
        "entry in hand; a second Ctrl+C ends the program at once.\n" +
        platform::ReadingRedirectedOutput() +
        "\n"
        "Exit status:\n"
        "  0    done: the run did everything it meant to do\n"
        "  1    an error ended the run, or the log could not be written or saved\n"
        "  2    bad arguments, a path that means no folder in folder scope, or no\n"
        "       --save-log file can be made; nothing was done\n"
        "  3    done, but something the run meant to do could not be done (a copy,\n"
        "       a folder to list or to create, a step of an undo); the log says what\n";
    // The statuses the system ends the program with, in order.
    struct Ending {
        int status;
        std::string what;
    };
    std::vector<Ending> endings{{platform::InterruptedExitStatus(),
                                 "stopped by Ctrl+C: no second pass starts, and the log ends with\n"
                                 "\"操作已被用户停止！\" before its closing line"}};
    for (const platform::EndingRequest& request : platform::EndingRequests())
        endings.push_back({request.status, "ended by " + request.what +
                                               ", after removing any temporary file of a "
                                               "copy in progress"});
    std::stable_sort(endings.begin(), endings.end(),
                     [](const Ending& a, const Ending& b) { return a.status < b.status; });
    // Where the system ends the program the same way for several requests
    // (Windows), their status is given once.
    for (std::size_t i = 0; i < endings.size();) {
        std::string what = endings[i].what;
        std::size_t next = i + 1;
        for (; next < endings.size() && endings[next].status == endings[i].status; ++next)
            what += "; or " + endings[next].what;
        text += StatusLines(platform::ExitStatusText(endings[i].status), what);
        i = next;
    }
    return text;
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine parsed;
    std::vector<std::string> paths;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && (arg == "-h" || platform::AsksForHelpTheSystemsWay(argv[i]))) {
            parsed.action = CliAction::Help;
            return parsed;
        }
        if (std::string problem = platform::SpoiltArgumentProblem(argv[i]); !problem.empty())
            return UsageError(std::move(problem));
        // A lone "-" is a path, as for most tools, and after "--" so is
        // everything.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            paths.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (std::optional<std::string> error = ReadOption(arg, parsed)) {
            return UsageError(std::move(*error));
        } else if (parsed.action == CliAction::Help || parsed.action == CliAction::Version) {
            return parsed; // whatever follows is not looked at
        }
    }
    if (std::optional<std::string> error = CheckCombination(parsed, paths.size()))
        return UsageError(std::move(*error));
    if (parsed.action == CliAction::Run) {
        parsed.options.path1 = paths[0];
        parsed.options.path2 = paths[1];
    }
    return parsed;
}

} // namespace mirvex::cli
