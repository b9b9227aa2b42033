#include "cli_options.h"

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

// The index of `value` among the two choices of an option.
std::optional<int> Choice(std::string_view value, std::string_view first, std::string_view second) {
    if (value == first)
        return 0;
    if (value == second)
        return 1;
    return std::nullopt;
}

} // namespace

const char* UsageText() {
    return "Usage: mirvex-cli [OPTIONS] PATH1 PATH2\n"
           "       mirvex-cli --undo\n"
           "Compare two files or two folders and bring them into step.\n"
           "\n"
           "  --scope=file|folder   compare the two files, or the two folders (default\n"
           "                        folder): a path that names a folder means that\n"
           "                        folder, any other path the folder it lies in\n"
           "  --by=date|size        compare by last-write date or by size (default size)\n"
           "  --wins=older|newer    the older or smaller file wins, or the newer or\n"
           "                        larger one (default newer)\n"
           "  --no-sync             copy no file; sub-folders missing on the other side\n"
           "                        are still created unless --no-create is given\n"
           "  -n, --dry-run         compare and report only: copy no file, create no\n"
           "                        folder\n"
           "  --no-subfolders       do not walk sub-folders\n"
           "  --no-create           do not create sub-folders missing on the other side\n"
           "  --one-way             do not walk back from PATH2 to PATH1\n"
           "  --replaced=trash|delete\n"
           "                        a file that a copy replaces goes to the trash, from\n"
           "                        where it can be restored (default), or is deleted\n"
           "  --undo                undo the last run not yet undone, newest change\n"
           "                        first (takes no paths)\n"
           "  --save-log=FILE       also write the log to FILE as the run goes: UTF-8\n"
           "                        text when FILE ends in .txt, otherwise a Rich Text\n"
           "                        Format document\n"
           "  --help                show this text\n"
           "  --version             show the version\n"
           "\n"
           "The run log goes to standard output. Ctrl+C stops a folder walk after the\n"
           "entry in hand; a second Ctrl+C ends the program at once.\n"
           "\n"
           "Exit status:\n"
           "  0    done: the run did everything it meant to do\n"
           "  1    an error ended the run, or the log could not be written or saved\n"
           "  2    bad arguments, or no --save-log file can be made; nothing was done\n"
           "  3    done, but something the run meant to do could not be done (a copy,\n"
           "       a folder to list or to create, a step of an undo); the log says what\n"
           "  129  ended by SIGHUP, after removing any temporary file of a copy in\n"
           "       progress\n"
           "  130  stopped by Ctrl+C: the log ends with its closing line as usual\n"
           "  143  ended by SIGTERM, after removing any temporary file of a copy in\n"
           "       progress\n";
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine parsed;
    CliOptions& o = parsed.options;
    std::vector<std::string> paths;
    bool optionsEnded = false;

    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "-n") {
            o.dryRun = true;
            continue;
        }
        if (optionsEnded || arg.size() < 2 || arg.substr(0, 2) != "--") {
            if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
                return UsageError("unknown option: " + std::string(arg));
            paths.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const auto eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : arg.substr(eq + 1);
        const bool hasValue = eq != std::string_view::npos;

        auto badValue = [&] { return UsageError("bad value in " + std::string(arg)); };
        if (name == "--help" && !hasValue) {
            parsed.action = CliAction::Help;
            return parsed;
        }
        if (name == "--version" && !hasValue) {
            parsed.action = CliAction::Version;
            return parsed;
        }
        if (name == "--undo" && !hasValue) {
            parsed.action = CliAction::Undo;
        } else if (name == "--replaced") {
            const std::optional<int> choice = Choice(value, "trash", "delete");
            if (!choice)
                return badValue();
            o.keepReplacedFiles = *choice == 0;
        } else if (name == "--scope" || name == "--by" || name == "--wins") {
            int* setting = &o.syncMethod;
            std::optional<int> choice = Choice(value, "older", "newer");
            if (name == "--scope") {
                setting = &o.runScope;
                choice = Choice(value, "file", "folder");
            } else if (name == "--by") {
                setting = &o.comparisonMethod;
                choice = Choice(value, "date", "size");
            }
            if (!hasValue || !choice)
                return badValue();
            *setting = *choice;
        } else if (name == "--save-log") {
            if (value.empty())
                return badValue();
            o.saveLogPath = std::string(value);
        } else if (!hasValue && name == "--no-sync") {
            o.autoSync = false;
        } else if (!hasValue && name == "--dry-run") {
            o.dryRun = true;
        } else if (!hasValue && name == "--no-subfolders") {
            o.includeSubfolders = false;
        } else if (!hasValue && name == "--no-create") {
            o.autoCreateFolders = false;
        } else if (!hasValue && name == "--one-way") {
            o.twoWay = false;
        } else {
            return UsageError("unknown option: " + std::string(arg));
        }
    }

    if (parsed.action == CliAction::Undo) {
        if (!paths.empty())
            return UsageError("--undo takes no paths, got " + std::to_string(paths.size()));
        // An undo changes files: there is no dry run of it.
        if (o.dryRun)
            return UsageError("--undo cannot be a dry run (-n, --dry-run)");
    } else if (paths.size() != 2) {
        return UsageError("expected two paths, PATH1 and PATH2, got " +
                          std::to_string(paths.size()));
    } else {
        o.path1 = paths[0];
        o.path2 = paths[1];
    }
    return parsed;
}

} // namespace mirvex::cli
