#pragma once

#include "journal_format.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace mirvex {

class RunHost;
struct DateTextSettings;

// The run an undo would take, as its journal tells it.
struct UndoSummary {
    std::uint64_t sequence = 0; // the journal's number, which names the run
    std::int64_t startSeconds = 0;
    std::optional<journal::RunFolders> folders; // none in a journal of an earlier version
    // The changes still to undo, by kind.
    std::size_t replacedFiles = 0;
    std::size_t createdFiles = 0;
    std::size_t createdFolders = 0;
};

// What an undo started now would find: the run it would take, or why there
// is none, in the words the undo's log would use (nothing to undo, a run
// still going, a journal not trusted or not readable).
struct RunToUndo {
    std::optional<UndoSummary> summary;
    std::string why;
};

// Looks for the run UndoLastRun would take, the same way, and changes
// nothing.
RunToUndo LastRunToUndo();

// The lines that name a run to undo: when it started (in the user's date
// format), its two folders, and how many replaced files, created files and
// created folders are left to undo. Joined by line breaks, with none at the
// end; names are shown as the log shows every name.
std::string DescribeRunToUndo(const UndoSummary& summary, const DateTextSettings& regional);

// The Undo command: takes the latest run whose journal is not marked undone
// and reverses its changes, newest first, writing each step as a line of
// the log between a start line and a closing line, the description of the
// run (DescribeRunToUndo) first:
//  - a replaced file that still holds what the run wrote (same size and
//    last-write time) gets its old content back from the trash, and what
//    the run wrote goes to the trash in its place;
//  - a created file that still holds what the run wrote goes to the trash;
//  - a created folder that is empty is removed.
// Anything changed or gone since the run is left alone, with a line saying
// so. Nothing outside the run's two folders (as its journal names them) is
// touched but the trash: a change noted elsewhere is refused. A step that
// fails is told to the host as a failed step. Each step dealt with is
// marked in the journal, so an undo that is stopped or killed goes on where
// it ended; the run is marked undone once every step is dealt with.
// Nothing is done through a symbolic link: every folder on a noted path is
// opened without following one.
//
// With `confirmed`, the run the user agreed to undo: when the latest run is
// another one by now (a run ended since, or that one was undone
// elsewhere), nothing is done, and the log says so, a failed step.
void UndoLastRun(RunHost& host, const UndoSummary* confirmed = nullptr);

} // namespace mirvex
