#include "run_command.h"

#include "file_pair.h"
#include "folder_walk.h"
#include "report_texts.h"
#include "run_host.h"
#include "run_journal.h"
#include "run_log.h"

#include <chrono>
#include <optional>
#include <string>

namespace mirvex {

namespace {

void CompareInScope(RunHost& host, RunScope scope, const std::string& path1,
                    const std::string& path2) {
    switch (scope) {
    case RunScope::FilePair:
        CompareFilePair(host, path1, path2);
        break;
    case RunScope::Folders:
        CompareFolder(host, path1, path2);
        if (host.TwoWay())
            CompareFolder(host, path2, path1);
        break;
    }
}

} // namespace

void RunCommand(RunHost& host) {
    const std::string path1 = host.Path1();
    const std::string path2 = host.Path2();
    host.SetStopRequested(false);
    host.SetRunEnabled(false);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Made and locked before anything else, so that an undo started now
    // finds this run in progress.
    RunJournal journal(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    host.SetJournal(&journal);
    try {
        host.Log().ClearLog();
        AppendBlock(host.Log(), texts::kRunStart);
        // Without a scope there is nothing to compare.
        if (const std::optional<RunScope> scope = host.RunScope())
            CompareInScope(host, *scope, path1, path2);
    } catch (...) {
        host.SetJournal(nullptr);
        host.SetRunEnabled(true);
        throw;
    }
    host.SetJournal(nullptr);
    host.SetRunEnabled(true);
    AppendBlock(host.Log(), texts::kRunEnd);
}

void StopCommand(RunHost& host) {
    host.SetStopRequested(true);
    host.SetRunEnabled(true);
}

} // namespace mirvex
