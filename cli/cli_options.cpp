#include "cli_options.h"

#include "file_system.h"
#include "path_parts.h"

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
           "  --scope=file|folder   compare the two files, or the folders of the two\n"
           "                        paths (default folder; a folder path ends in '/')\n"
           "  --by=date|size        compare by last-write date or by size (default size)\n"
           "  --wins=older|newer    the older or smaller file wins, or the newer or\n"
           "                        larger one (default newer)\n"
           "  --no-sync             report only, copy nothing\n"
           "  --no-subfolders       do not walk sub-folders\n"
           "  --no-create           do not create sub-folders missing on the other side\n"
           "  --one-way             do not walk back from PATH2 to PATH1\n"
           "  --replaced=trash|delete\n"
           "                        a file that a copy replaces goes to the trash, from\n"
           "                        where it can be restored (default), or is deleted\n"
           "  --undo                undo the last run not yet undone, newest change\n"
           "                        first (takes no paths)\n"
           "  --save-log=FILE       also write the whole log to FILE as a Rich Text\n"
           "                        Format document\n"
           "  --help                show this text\n"
           "  --version             show the version\n"
           "\n"
           "The run log goes to standard output.\n"
           "Exit status: 0 done, 3 done but a copy or another step failed, 1 an error\n"
           "ended the run, 2 bad arguments.\n";
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine parsed;
    CliOptions& o = parsed.options;
    std::vector<std::string> paths;
    bool optionsEnded = false;

    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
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
    } else if (paths.size() != 2) {
        return UsageError("expected two paths, PATH1 and PATH2, got " +
                          std::to_string(paths.size()));
    } else {
        o.path1 = paths[0];
        o.path2 = paths[1];
    }

    // The log is written after the run: a place where it cannot go is found
    // out now, before anything is copied.
    if (o.saveLogPath) {
        const std::string& log = *o.saveLogPath;
        const std::string folder = FolderPart(log).empty() ? "." : FolderPart(log);
        if (platform::IsFolder(log) || !platform::IsFolder(folder))
            return UsageError("--save-log=" + log + ": no such file can be created there");
    }

    // Without the trailing '/', a folder path would name its parent folder.
    if (o.runScope == 1 && parsed.action == CliAction::Run) {
        for (const std::string& path : paths) {
            if (!path.empty() && path.back() != '/' && platform::IsFolder(path))
                return UsageError("'" + path + "' is a folder: write it as '" + path +
                                  "/' (without the '/' its parent folder is compared)");
        }
    }
    return parsed;
}

} // namespace mirvex::cli
