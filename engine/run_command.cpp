#include "run_command.h"

#include "file_pair.h"
#include "file_system.h"
#include "folder_walk.h"
#include "log_text.h"
#include "path_parts.h"
#include "report_texts.h"
#include "run_host.h"
#include "run_journal.h"
#include "run_log.h"

#include <chrono>
#include <optional>
#include <string>

namespace mirvex {

namespace {

// The two folders of a folder run, or why there are none.
struct RunFolders {
    std::optional<std::string> folder1, folder2;
    bool Refused() const { return !folder1 || !folder2; }
};

std::string Refusal(const RunFolders& folders, const std::string& path1, const std::string& path2) {
    std::string message;
    if (!folders.folder1)
        message.append(texts::kPath1NamesNothing).append(EscapeForLog(path1)).push_back(kLineBreak);
    if (!folders.folder2)
        message.append(texts::kPath2NamesNothing).append(EscapeForLog(path2)).push_back(kLineBreak);
    message.append(texts::kNothingDoneNewFolder)
        .append(FolderSeparator())
        .append(texts::kNothingDoneNewFolderEnd);
    return message;
}

void CompareInScope(RunHost& host, RunScope scope, const std::string& path1,
                    const std::string& path2) {
    switch (scope) {
    case RunScope::FilePair:
        CompareFilePair(host, path1, path2);
        break;
    case RunScope::Folders:
        CompareFolder(host, path1, path2, Pass::First);
        // A run stopped in its first pass has no second.
        if (!host.StopRequested() && host.TwoWay())
            CompareFolder(host, path2, path1, Pass::Second);
        break;
    }
}

} // namespace

RunResult RunCommand(RunHost& host) {
    std::string path1 = host.Path1();
    std::string path2 = host.Path2();
    // What the paths must name depends on the scope: it is read first, so
    // that a path that names nothing is refused before anything is done.
    const std::optional<RunScope> scope = host.RunScope();
    if (scope == RunScope::Folders) {
        RunFolders folders{FolderMeantBy(path1), FolderMeantBy(path2)};
        if (folders.Refused())
            return {RunEnd::Refused, Refusal(folders, path1, path2)};
        path1 = std::move(*folders.folder1);
        path2 = std::move(*folders.folder2);
    }

    // A dry run is one from start to end: it makes no journal, so it may
    // make no change.
    const bool dryRun = !host.ChangesAllowed();
    host.SetStopRequested(false);
    host.SetRunEnabled(false);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Made and locked before anything else, so that an undo started now
    // finds this run in progress.
    std::optional<RunJournal> journal;
    if (!dryRun)
        journal.emplace(
            std::chrono::duration_cast<std::chrono::seconds>(now).count(),
            journal::RunFolders{platform::AbsolutePath(path1), platform::AbsolutePath(path2)});
    host.SetDryRun(dryRun);
    host.SetJournal(journal ? &*journal : nullptr);
    const auto runOver = [&host] {
        host.SetJournal(nullptr);
        host.SetDryRun(false);
        host.SetRunEnabled(true);
    };
    try {
        host.Log().ClearLog();
        AppendBlock(host.Log(), texts::kRunStart);
        // Without a scope there is nothing to compare.
        if (scope)
            CompareInScope(host, *scope, path1, path2);
    } catch (...) {
        runOver();
        throw;
    }
    runOver();
    const bool stopped = host.StopRequested();
    // A saved log tells a stopped run from a finished one.
    if (stopped)
        AppendBlock(host.Log(), texts::kStoppedByUser);
    AppendBlock(host.Log(), texts::kRunEnd);
    return {stopped ? RunEnd::Stopped : RunEnd::Finished, {}};
}

void StopCommand(RunHost& host) {
    host.SetStopRequested(true);
    host.SetRunEnabled(true);
}

} // namespace mirvex
