#include "undo_run.h"

#include "date_text.h"
#include "file_system.h"
#include "held_folder.h"
#include "journal_format.h"
#include "journal_store.h"
#include "log_text.h"
#include "path_parts.h"
#include "run_host.h"
#include "run_journal.h"
#include "run_log.h"
#include "trash.h"
#include "undo_texts.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace mirvex {

namespace {

using journal::Change;
using journal::ChangeKind;
using platform::EntryFacts;
using platform::FolderHandle;

enum class StepResult { Done, LeftAlone, Failed };

// A step's line: its text, the path it concerns (shown safely, as every
// name in the log), and the system's words for a failure.
void Line(RunHost& host, const char* text, const std::string& path = {},
          const std::string& detail = {}) {
    std::string line = std::string(text) + EscapeForLog(path);
    if (!detail.empty())
        line += "（" + detail + "）";
    AppendBlock(host.Log(), std::move(line));
}

StepResult Failed(RunHost& host, const char* text, const std::string& path,
                  const std::string& detail) {
    Line(host, text, path, detail);
    host.StepFailed();
    return StepResult::Failed;
}

StepResult LeftAlone(RunHost& host, const char* text, const std::string& path) {
    Line(host, text, path);
    return StepResult::LeftAlone;
}

bool HoldsWhatWasWritten(const std::optional<EntryFacts>& facts,
                         const journal::WrittenFile& written) {
    return facts && facts->kind == EntryFacts::Kind::File && facts->size == written.size &&
           facts->lastWriteSeconds == written.lastWriteSeconds &&
           facts->lastWriteNanoseconds == written.lastWriteNanoseconds;
}

StepResult RestoreReplacedFile(RunHost& host, const FolderHandle& folder, const std::string& name,
                               const Change& change) {
    const std::string& path = change.path;
    if (change.keptAt.empty())
        return LeftAlone(host, texts::kOldNotKept, path);
    const FolderHandle trashFolder = platform::OpenFolderWithoutLinks(FolderPart(change.keptAt));
    const auto old = trashFolder.Valid()
                         ? platform::InspectEntry(trashFolder, NamePart(change.keptAt))
                         : std::nullopt;
    if (!old || old->kind != EntryFacts::Kind::File)
        return LeftAlone(host, texts::kOldGoneFromTrash, path);

    // What the run wrote goes to the trash while it keeps its name; the old
    // file is then renamed over that name, which never stands empty.
    platform::TrashPlace place(folder, name);
    if (!place.Reserved())
        return Failed(host, texts::kRestoreFailed, path, place.Reservation().detail);
    platform::TrashPlace::Kept how = platform::TrashPlace::Kept::AsLink;
    const platform::TrashOutcome kept = place.Keep(&how);
    if (!kept.Done())
        return Failed(host, texts::kRestoreFailed, path, kept.detail);
    const platform::TrashOutcome back = platform::TakeBackFromTrash(
        change.keptAt, folder, name, how == platform::TrashPlace::Kept::AsLink);
    if (!back.Done()) {
        place.GiveBack();
        return Failed(host, texts::kRestoreFailed, path, back.detail);
    }
    place.Confirm();
    Line(host, texts::kOldFileRestored, path);
    return StepResult::Done;
}

StepResult TrashCreatedFile(RunHost& host, const FolderHandle& folder, const std::string& name,
                            const Change& change) {
    std::string trashedAt;
    const platform::TrashOutcome moved = platform::MoveToTrash(folder, name, trashedAt);
    if (!moved.Done())
        return Failed(host, texts::kTrashFailed, change.path, moved.detail);
    Line(host, texts::kNewFileTrashed, change.path);
    return StepResult::Done;
}

StepResult RemoveCreatedFolder(RunHost& host, const FolderHandle& folder, const std::string& name,
                               const Change& change) {
    using Result = platform::RemoveFolderResult;
    std::string detail;
    switch (platform::RemoveEmptyFolder(folder, name, detail)) {
    case Result::Removed:
        Line(host, texts::kNewFolderRemoved, change.path);
        return StepResult::Done;
    case Result::NotEmpty:
        return LeftAlone(host, texts::kFolderNotEmpty, change.path);
    case Result::Gone:
        return LeftAlone(host, texts::kGoneSince, change.path);
    case Result::NotAFolder:
        return LeftAlone(host, texts::kChangedSince, change.path);
    case Result::Failed:
        break;
    }
    return Failed(host, texts::kRemoveFolderFailed, change.path, detail);
}

StepResult UndoChange(RunHost& host, const Change& change) {
    // A noted path is absolute and names no folder by "." or "..".
    const std::string name = NamePart(change.path);
    const FolderHandle folder = platform::OpenFolderWithoutLinks(FolderPart(change.path));
    if (!folder.Valid() || name.empty() || name == "." || name == "..")
        return LeftAlone(host, texts::kGoneSince, change.path);
    if (change.kind == ChangeKind::CreatedFolder)
        return RemoveCreatedFolder(host, folder, name, change);

    const auto now = platform::InspectEntry(folder, name);
    if (!now)
        return LeftAlone(host, texts::kGoneSince, change.path);
    if (!HoldsWhatWasWritten(now, change.written))
        return LeftAlone(host, texts::kChangedSince, change.path);
    return change.kind == ChangeKind::ReplacedFile ? RestoreReplacedFile(host, folder, name, change)
                                                   : TrashCreatedFile(host, folder, name, change);
}

std::string StartText(std::int64_t startSeconds, RunHost& host) {
    const TDateTime start = DateTimeFromLocalSeconds(startSeconds + platform::LocalUtcOffsetNow());
    return FormatDateText(start, host.RegionalSettings());
}

bool Mark(RunHost& host, platform::JournalFile& file, const std::string& entry,
          const std::string& journalPath) {
    std::string detail;
    if (file.Append(entry, detail))
        return true;
    Failed(host, texts::kJournalNotMarked, journalPath, detail);
    return false;
}

void UndoRun(RunHost& host, platform::JournalFile& file, const journal::Contents& contents,
             const std::string& journalPath) {
    Line(host, texts::kUndoingRunOf, StartText(contents.startSeconds, host));
    bool complete = true;
    for (std::size_t i = contents.changes.size(); i-- > 0;) {
        if (contents.changesUndone[i])
            continue;
        if (host.StopRequested()) {
            Line(host, texts::kUndoStopped);
            return;
        }
        if (UndoChange(host, contents.changes[i]) == StepResult::Failed)
            complete = false;
        else if (!Mark(host, file, journal::ChangeUndoneLine(i), journalPath))
            return;
        host.Yield();
    }
    // A step that failed is tried again by the next undo, before any older
    // run.
    if (complete)
        Mark(host, file, journal::RunUndoneLine(), journalPath);
}

void UndoLatestRun(RunHost& host) {
    using Result = platform::JournalFile::Result;
    std::vector<std::pair<std::uint64_t, std::string>> journals;
    for (std::string& name : platform::JournalNames()) {
        if (const auto sequence = JournalSequence(name))
            journals.emplace_back(*sequence, std::move(name));
    }
    std::sort(journals.rbegin(), journals.rend());

    for (const auto& [sequence, name] : journals) {
        const std::string path = platform::JournalFolder() + "/" + name;
        Result result;
        std::string detail;
        const auto file = platform::JournalFile::Open(name, result, detail);
        if (result == Result::Missing)
            continue;
        if (result == Result::Busy) {
            Line(host, texts::kRunStillBusy);
            host.StepFailed();
            return;
        }
        const auto text = file ? file->ReadAll() : std::nullopt;
        if (!text) {
            Failed(host, texts::kJournalUnreadable, path, detail);
            return;
        }
        // An empty file is a run killed as it made its journal: nothing to
        // undo there.
        const auto contents = journal::ParseJournal(*text);
        if (!contents || contents->undone)
            continue;
        UndoRun(host, *file, *contents, path);
        return;
    }
    Line(host, texts::kNothingToUndo);
}

} // namespace

void UndoLastRun(RunHost& host) {
    host.SetStopRequested(false);
    host.SetRunEnabled(false);
    try {
        host.Log().ClearLog();
        AppendBlock(host.Log(), texts::kUndoStart);
        UndoLatestRun(host);
    } catch (...) {
        host.SetRunEnabled(true);
        throw;
    }
    host.SetRunEnabled(true);
    AppendBlock(host.Log(), texts::kUndoEnd);
}

} // namespace mirvex
