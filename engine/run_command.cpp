#include "run_command.h"

#include "batching_host.h"
#include "copy_batch.h"
#include "file_pair.h"
#include "file_system.h"
#include "folder_walk.h"
#include "log_text.h"
#include "path_parts.h"
#include "report_texts.h"
#include "run_host.h"
#include "run_journal.h"
#include "run_log.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

namespace mirvex {

namespace {

// The two folders of a folder run, or why there are none.
struct RunFolders {
    FolderMeaning meaning1, meaning2;
    bool Refused() const { return !meaning1.folder || !meaning2.folder; }
};

// What a path that means no folder names instead, as the refusal says it.
const char* NamedText(platform::PathTarget named) {
    switch (named) {
    case platform::PathTarget::LinkToNothing:
        return texts::kNamesLinkToNothing;
    case platform::PathTarget::Pipe:
        return texts::kNamesPipe;
    case platform::PathTarget::Socket:
        return texts::kNamesSocket;
    case platform::PathTarget::Device:
        return texts::kNamesDevice;
    case platform::PathTarget::Nothing:
    case platform::PathTarget::Folder:
    case platform::PathTarget::File:
        break;
    }
    return texts::kNamesNothing;
}

// Whether `path` ends in a blank: a space, a tab, or the ideographic space
// that a Chinese input method types.
bool EndsInBlank(const std::string& path) {
    static const std::string ideographicSpace = "\u3000";
    return !path.empty() &&
           (path.back() == ' ' || path.back() == '\t' || path.ends_with(ideographicSpace));
}

// Adds the lines that say why `path` (of `side`) means no folder; true when
// it names something, so that how to name a new folder may help.
bool AddRefusedPath(std::string& message, const char* side, const FolderMeaning& meaning,
                    const std::string& path) {
    if (meaning.folder)
        return false;
    if (path.empty()) {
        message.append(side).append(texts::kPathEmpty).push_back(kLineBreak);
        return false;
    }
    message.append(side).append(NamedText(meaning.named)).append(EscapeForLog(path));
    message.push_back(kLineBreak);
    if (meaning.named == platform::PathTarget::Nothing && EndsInBlank(path))
        message.append(side).append(texts::kPathEndsInBlank).push_back(kLineBreak);
    return true;
}

std::string Refusal(const RunFolders& folders, const std::string& path1, const std::string& path2) {
    std::string message;
    const bool named1 = AddRefusedPath(message, texts::kPath1, folders.meaning1, path1);
    const bool named2 = AddRefusedPath(message, texts::kPath2, folders.meaning2, path2);
    // An empty path is no new folder without its separator: the advice
    // would mislead.
    if (!named1 && !named2)
        return message + texts::kNothingDone;
    message.append(texts::kNothingDoneNewFolder)
        .append(FolderSeparator())
        .append(texts::kNothingDoneNewFolderEnd);
    return message;
}

// Both passes of a folder run. What the second pass compares depends on
// the first pass's copies, which are all made before it starts; the end of
// each pass (a stopped one too) makes the copies that wait.
void CompareFolders(RunHost& host, const std::string& path1, const std::string& path2) {
    CompareFolder(host, path1, path2, Pass::First);
    CommitWaitingCopies(host);
    // A run stopped in its first pass has no second. Side 2's top folder
    // is missing only when the first pass did not make it: a dry run,
    // folders not to be made, or a failure it has said and counted. There
    // is nothing to walk back from, and one cause is one failure.
    if (!host.StopRequested() && host.TwoWay() && platform::IsFolder(path2)) {
        CompareFolder(host, path2, path1, Pass::Second);
        CommitWaitingCopies(host);
    }
}

void CompareInScope(RunHost& host, RunScope scope, const std::string& path1,
                    const std::string& path2) {
    switch (scope) {
    case RunScope::FilePair:
        CompareFilePair(host, path1, path2);
        break;
    case RunScope::Folders: {
        // The copies of a run that may change files share their flushes.
        const std::size_t perFlush = std::min(host.CopiesPerFlush(), platform::MostWaitingCopies());
        if (host.DryRun() || perFlush <= 1) {
            CompareFolders(host, path1, path2);
            break;
        }
        BatchingHost batching(host, perFlush);
        try {
            CompareFolders(batching, path1, path2);
        } catch (...) {
            // A run that ends in an error has made each copy it started,
            // and its log shows them, as when each copy was made at once.
            try {
                CommitWaitingCopies(batching);
            } catch (...) {
                // The first error is the one told.
            }
            throw;
        }
        break;
    }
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
        RunFolders folders{WhatFolderPathMeans(path1), WhatFolderPathMeans(path2)};
        if (folders.Refused())
            return {RunEnd::Refused, Refusal(folders, path1, path2)};
        // Every path the log shows starts with one of these: one kind of
        // separator throughout.
        path1 = WithSystemSeparators(*folders.meaning1.folder);
        path2 = WithSystemSeparators(*folders.meaning2.folder);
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

void CommitWaitingCopies(RunHost& host) {
    if (CopyBatch* batch = host.Batch(); batch != nullptr && batch->Waiting())
        batch->Commit();
}

void StopCommand(RunHost& host) {
    host.SetStopRequested(true);
    host.SetRunEnabled(true);
}

} // namespace mirvex
