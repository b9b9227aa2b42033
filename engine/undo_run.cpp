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
using platform::FileIdentity;
using platform::FolderHandle;
using platform::FolderId;

enum class StepResult { Done, LeftAlone, Failed };

// A step's line: its text, the path it concerns (shown safely, as every
// name in the log), and the system's words for a failure.
std::string LineText(const char* text, const std::string& path = {},
                     const std::string& detail = {}) {
    std::string line = std::string(text) + EscapeForLog(path);
    if (!detail.empty())
        line += "（" + detail + "）";
    return line;
}

void Line(RunHost& host, const char* text, const std::string& path = {},
          const std::string& detail = {}) {
    AppendBlock(host.Log(), LineText(text, path, detail));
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

StepResult Done(RunHost& host, const char* text, const std::string& path) {
    Line(host, text, path);
    return StepResult::Done;
}

bool IsFile(const std::optional<EntryFacts>& facts, const FileIdentity& identity) {
    return facts && facts->kind == EntryFacts::Kind::File && facts->identity == identity;
}

// A trash that is not the user's own is not touched: a failure, with why.
StepResult TrashNotTrusted(RunHost& host, const Change& change,
                           const platform::TrashOutcome& trust) {
    const char* why = trust.failure == platform::TrashFailure::NotOwned ? texts::kTrashNotOwned
                      : trust.failure == platform::TrashFailure::OpenToOthers
                          ? texts::kTrashOpenToOthers
                          : nullptr;
    return Failed(host, why != nullptr ? texts::kTrashNotTrusted : texts::kRestoreFailed,
                  why != nullptr ? change.kept.text : change.path,
                  why != nullptr ? std::string(why) : trust.detail);
}

// What the run wrote goes to the trash while it keeps its name; the old
// file is then renamed over that name, which never stands empty.
StepResult SwapBack(RunHost& host, const FolderHandle& folder, const std::string& name,
                    const Change& change) {
    platform::TrashPlace place(folder, name);
    if (!place.Reserved())
        return Failed(host, texts::kRestoreFailed, change.path, place.Reservation().detail);
    platform::TrashPlace::Kept how = platform::TrashPlace::Kept::AsLink;
    const platform::TrashOutcome kept = place.Keep(&how, &change.written);
    if (kept.failure == platform::TrashFailure::NotTheFile)
        return LeftAlone(host, texts::kChangedSince, change.path);
    if (!kept.Done())
        return Failed(host, texts::kRestoreFailed, change.path, kept.detail);
    const platform::TrashOutcome back = platform::RestoreKept(
        change.kept, change.old, folder, name, how == platform::TrashPlace::Kept::AsLink);
    if (!back.Done()) {
        place.GiveBack();
        return Failed(host, texts::kRestoreFailed, change.path, back.detail);
    }
    place.Confirm();
    return Done(host, texts::kOldFileRestored, change.path);
}

// A replaced file, as a kill at any instant may have left it: not yet
// replaced (the old file still in place, perhaps also in the trash under a
// second name), replaced, or with the old file in the trash and the name
// still free. Only the very files the run noted are touched.
StepResult RestoreReplacedFile(RunHost& host, const FolderHandle& folder, const std::string& name,
                               const Change& change, const std::optional<EntryFacts>& now) {
    const std::string& path = change.path;
    const bool nowOld = IsFile(now, change.old);
    const bool nowNew = IsFile(now, change.written);
    if (change.kept.Empty()) {
        return nowOld   ? Done(host, texts::kOldStillInPlace, path)
               : nowNew ? LeftAlone(host, texts::kOldNotKept, path)
               : now    ? LeftAlone(host, texts::kChangedSince, path)
                        : LeftAlone(host, texts::kGoneSince, path);
    }
    if (now && !nowOld && !nowNew)
        return LeftAlone(host, texts::kChangedSince, path);

    const platform::TrashedFile kept = platform::InspectKept(change.kept);
    const bool keptOld = kept.file == change.old;
    if (nowOld && !keptOld)
        return Done(host, texts::kOldStillInPlace, path);
    if (!kept.trust.Done())
        return TrashNotTrusted(host, change, kept.trust);
    if (!keptOld) {
        return !now        ? LeftAlone(host, texts::kGoneSince, path)
               : kept.file ? LeftAlone(host, texts::kOtherFileInTrash, path)
                           : LeftAlone(host, texts::kOldGoneFromTrash, path);
    }
    if (nowOld) {
        // Killed between keeping the old file and replacing it: the trash
        // holds a second name of the file still in place.
        const platform::TrashOutcome dropped =
            platform::DropKeptSecondName(change.kept, change.old, folder, name);
        if (!dropped.Done())
            return Failed(host, texts::kRestoreFailed, path, dropped.detail);
        return Done(host, texts::kOldStillInPlace, path);
    }
    if (!now) {
        // Killed after the old file went to the trash, before the new one
        // took its name; or what the run wrote has been removed since.
        const platform::TrashOutcome back =
            platform::RestoreKept(change.kept, change.old, folder, name, false);
        if (!back.Done())
            return Failed(host, texts::kRestoreFailed, path, back.detail);
        return Done(host, texts::kOldFileRestored, path);
    }
    return SwapBack(host, folder, name, change);
}

StepResult TrashCreatedFile(RunHost& host, const FolderHandle& folder, const std::string& name,
                            const Change& change, const std::optional<EntryFacts>& now) {
    if (!now)
        return LeftAlone(host, texts::kGoneSince, change.path);
    if (!IsFile(now, change.written))
        return LeftAlone(host, texts::kChangedSince, change.path);
    platform::TrashPlace place(folder, name);
    platform::TrashOutcome moved = place.Reservation();
    if (moved.Done())
        moved = place.MoveIn(&change.written);
    if (moved.failure == platform::TrashFailure::NotTheFile)
        return LeftAlone(host, texts::kChangedSince, change.path);
    if (!moved.Done())
        return Failed(host, texts::kTrashFailed, change.path, moved.detail);
    place.Confirm();
    return Done(host, texts::kNewFileTrashed, change.path);
}

StepResult RemoveCreatedFolder(RunHost& host, const FolderHandle& folder, const std::string& name,
                               const Change& change, const std::optional<FolderId>& made) {
    using Fails = platform::RemoveFolderFailure;
    // A run killed before the folder took its own name left it under the
    // temporary name noted before it was made, which is the run's own (and
    // only ever such a name: never one of the user's).
    if (platform::IsTemporaryName(change.madeAs)) {
        const auto temporary = platform::InspectEntry(folder, change.madeAs);
        if (temporary && temporary->kind == EntryFacts::Kind::Folder &&
            (!made || temporary->Folder() == *made) &&
            platform::RemoveEmptyFolder(folder, change.madeAs, temporary->Folder()))
            return Done(host, texts::kNewFolderRemoved, FolderPart(change.path) + change.madeAs);
    }
    if (!made) {
        // Not noted as made: one standing there now is someone else's (or,
        // in a journal of a run that made folders in place, may be).
        return platform::InspectEntry(folder, name)
                   ? LeftAlone(host, texts::kNotProvenMade, change.path)
                   : LeftAlone(host, texts::kGoneSince, change.path);
    }
    const auto removed = platform::RemoveEmptyFolder(folder, name, *made);
    if (removed)
        return Done(host, texts::kNewFolderRemoved, change.path);
    switch (removed.error().kind) {
    case Fails::NotEmpty:
        return LeftAlone(host, texts::kFolderNotEmpty, change.path);
    case Fails::Gone:
        return LeftAlone(host, texts::kGoneSince, change.path);
    case Fails::NotAFolder:
        return LeftAlone(host, texts::kChangedSince, change.path);
    case Fails::Failed:
        break;
    }
    return Failed(host, texts::kRemoveFolderFailed, change.path, removed.error().words);
}

// Where one of the run's two folders (or, in file scope, its files) is
// now, as the system resolves it: a folder's own path, anything else by
// its folder's path and its name. Links on the way were the user's choice
// when the run began, so they are followed. Nothing when it cannot be
// reached.
std::optional<std::string> WhereRunPathIs(const std::string& noted) {
    const std::string path = WithoutClosingSeparators(noted);
    if (const FolderHandle folder = platform::OpenNamedFolder(path); folder.Valid())
        return platform::HeldFolderPath(folder);
    const std::string name = NamePart(path);
    const FolderHandle parent = platform::OpenNamedFolder(FolderPart(path));
    const auto parentPath = parent.Valid() ? platform::HeldFolderPath(parent) : std::nullopt;
    if (!parentPath || name.empty() || name == "." || name == "..")
        return std::nullopt;
    return JoinFullPath(*parentPath, name);
}

// The run's two folders as they are now, to hold every change within.
// Nothing for a journal that does not name them (written before runs
// noted their folders), whose changes are bounded only by their identities.
std::optional<std::vector<std::string>> RunBounds(const journal::Contents& contents) {
    if (!contents.folders)
        return std::nullopt;
    std::vector<std::string> bounds;
    for (const std::string* noted : {&contents.folders->path1, &contents.folders->path2}) {
        // One that cannot be reached holds nothing that can: as noted, it
        // only keeps the changes below it from counting as outside.
        bounds.push_back(WhereRunPathIs(*noted).value_or(WithoutClosingSeparators(*noted)));
    }
    return bounds;
}

// Whether the entry `name` of `folder` (which stands for the noted `path`)
// lies in one of the run's folders, or is one: judged on the paths the
// system gives for the held folders, so that no "..", link or look-alike
// prefix ("/a/b2" beside "/a/b") can carry a change elsewhere.
bool WithinRun(const std::optional<std::vector<std::string>>& bounds, const FolderHandle& folder,
               const std::string& name, const std::string& path) {
    if (!bounds)
        return true;
    // A folder that cannot be opened without links may still be reached
    // through them, or by "..": where that leads is what counts.
    const FolderHandle followed =
        folder.Valid() ? FolderHandle() : platform::OpenNamedFolder(FolderPart(path));
    const FolderHandle& reached = folder.Valid() ? folder : followed;
    const auto folderPath = reached.Valid() ? platform::HeldFolderPath(reached) : std::nullopt;
    const std::string place = folderPath ? JoinFullPath(*folderPath, name) : path;
    return std::any_of(bounds->begin(), bounds->end(),
                       [&place](const std::string& bound) { return IsSameOrInside(place, bound); });
}

StepResult UndoChange(RunHost& host, const journal::Contents& contents,
                      const std::optional<std::vector<std::string>>& bounds, std::size_t index) {
    const Change& change = contents.changes[index];
    // A noted path is absolute and names no folder by "." or "..".
    const std::string name = NamePart(change.path);
    const FolderHandle folder = platform::OpenFolderWithoutLinks(FolderPart(change.path));
    // Undo changes nothing outside the run's two folders (and the trash),
    // whatever lines were added to its journal.
    if (!WithinRun(bounds, folder, name, change.path))
        return Failed(host, texts::kOutsideRunFolders, change.path, {});
    if (!folder.Valid() || name.empty() || name == "." || name == "..")
        return LeftAlone(host, texts::kGoneSince, change.path);
    // A folder moved away and another put in its place is not the run's.
    if (platform::IdentityOf(folder) != change.folder)
        return LeftAlone(host, texts::kFolderReplacedSince, change.path);
    switch (change.kind) {
    case ChangeKind::CreatedFolder:
        return RemoveCreatedFolder(host, folder, name, change, contents.made[index]);
    case ChangeKind::ReplacedFile:
        return RestoreReplacedFile(host, folder, name, change,
                                   platform::InspectEntry(folder, name));
    case ChangeKind::CreatedFile:
        break;
    }
    return TrashCreatedFile(host, folder, name, change, platform::InspectEntry(folder, name));
}

std::string StartText(std::int64_t startSeconds, const DateTextSettings& regional) {
    const TDateTime start = DateTimeFromLocalSeconds(startSeconds + platform::LocalUtcOffsetNow());
    return FormatDateText(start, regional);
}

bool Mark(RunHost& host, platform::JournalFile& file, const std::string& entry,
          const std::string& journalPath) {
    const auto appended = file.Append(entry);
    if (appended)
        return true;
    Failed(host, texts::kJournalNotMarked, journalPath, appended.error().words);
    return false;
}

void UndoRun(RunHost& host, platform::JournalFile& file, const journal::Contents& contents,
             const std::string& journalPath) {
    const auto bounds = RunBounds(contents);
    bool complete = true;
    for (std::size_t i = contents.changes.size(); i-- > 0;) {
        if (contents.settled[i])
            continue;
        if (host.StopRequested()) {
            Line(host, texts::kUndoStopped);
            return;
        }
        if (UndoChange(host, contents, bounds, i) == StepResult::Failed)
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

// Why a journal, or their folder, is not trusted; nothing when it is.
const char* Distrust(platform::Ownership ownership, bool folder) {
    switch (ownership) {
    case platform::Ownership::Own:
        break;
    case platform::Ownership::NotOwned:
        return folder ? texts::kStateFolderNotOwned : texts::kJournalNotOwned;
    case platform::Ownership::OpenToOthers:
        return folder ? texts::kStateFolderOpenToOthers : texts::kJournalOpenToOthers;
    }
    return nullptr;
}

// The latest journal not yet undone, open and locked.
struct FoundRun {
    std::unique_ptr<platform::JournalFile> file;
    journal::Contents contents;
    std::string path;
    std::uint64_t sequence = 0;
};

// The run an undo takes, or why there is none: the log's line, and whether
// it counts as a failed step.
struct Search {
    std::optional<FoundRun> run;
    std::string why;
    bool failed = false;
};

Search Refused(std::string why) {
    return {std::nullopt, std::move(why), true};
}

Search FindRunToUndo() {
    using Result = platform::JournalFile::Result;
    const std::string folder = platform::JournalFolder();
    const auto ownership = platform::JournalFolderOwnership();
    if (!ownership)
        return {std::nullopt, texts::kNothingToUndo, false};
    if (const char* why = Distrust(*ownership, true))
        return Refused(LineText(texts::kJournalNotTrusted, folder, why));
    auto journals = JournalsInOrder();
    std::reverse(journals.begin(), journals.end()); // the latest first
    for (const auto& [sequence, name] : journals) {
        const std::string path = JoinFullPath(folder, name);
        auto opened = platform::JournalFile::Open(name);
        const Result result = opened ? Result::Opened : opened.error().kind;
        const std::string detail = opened ? std::string() : opened.error().words;
        auto file = opened ? std::move(*opened) : nullptr;
        switch (result) {
        case Result::Missing:
            continue;
        case Result::Busy:
            return Refused(texts::kRunStillBusy);
        case Result::NotOwned:
            return Refused(LineText(texts::kJournalNotTrusted, path, texts::kJournalNotOwned));
        case Result::OpenToOthers:
            return Refused(LineText(texts::kJournalNotTrusted, path, texts::kJournalOpenToOthers));
        default:
            break;
        }
        const auto text = file ? file->ReadAll() : std::nullopt;
        if (!text)
            return Refused(LineText(texts::kJournalUnreadable, path, detail));
        // An empty file is a run killed as it made its journal, one without
        // a change left a run killed before its first, and a journal of an
        // older kind names no identities to check: nothing to undo there.
        auto contents = journal::ParseJournal(*text);
        if (!contents || contents->undone ||
            std::all_of(contents->settled.begin(), contents->settled.end(),
                        [](bool settled) { return settled; }))
            continue;
        return {FoundRun{std::move(file), std::move(*contents), path, sequence}, {}, false};
    }
    return {std::nullopt, texts::kNothingToUndo, false};
}

UndoSummary SummaryOf(const FoundRun& run) {
    UndoSummary summary;
    summary.sequence = run.sequence;
    summary.startSeconds = run.contents.startSeconds;
    summary.folders = run.contents.folders;
    const auto& changes = run.contents.changes;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (run.contents.settled[i])
            continue;
        switch (changes[i].kind) {
        case ChangeKind::ReplacedFile:
            ++summary.replacedFiles;
            break;
        case ChangeKind::CreatedFile:
            ++summary.createdFiles;
            break;
        case ChangeKind::CreatedFolder:
            ++summary.createdFolders;
            break;
        }
    }
    return summary;
}

// The same run: the same journal, of the same start. (Numbers are never
// given twice while any journal is left, and the start tells apart a
// number given again after every journal went.)
bool SameRun(const FoundRun& run, const UndoSummary& confirmed) {
    return run.sequence == confirmed.sequence &&
           run.contents.startSeconds == confirmed.startSeconds;
}

void UndoLatestRun(RunHost& host, const UndoSummary* confirmed) {
    Search search = FindRunToUndo();
    if (!search.run) {
        AppendBlock(host.Log(), std::move(search.why));
        if (search.failed)
            host.StepFailed();
        return;
    }
    FoundRun& run = *search.run;
    if (confirmed != nullptr && !SameRun(run, *confirmed)) {
        Line(host, texts::kNotTheRunConfirmed);
        host.StepFailed();
        return;
    }
    AppendBlock(host.Log(), DescribeRunToUndo(SummaryOf(run), host.RegionalSettings()));
    UndoRun(host, *run.file, run.contents, run.path);
}

} // namespace

RunToUndo LastRunToUndo() {
    Search search = FindRunToUndo();
    if (!search.run)
        return {std::nullopt, std::move(search.why)};
    return {SummaryOf(*search.run), {}};
}

std::string DescribeRunToUndo(const UndoSummary& summary, const DateTextSettings& regional) {
    const auto& folders = summary.folders;
    const auto folder = [&folders](const char* label, const std::string& path) {
        return std::string(label) + (folders ? EscapeForLog(path) : texts::kFoldersNotNoted);
    };
    const auto count = [](const char* label, std::size_t number) {
        return std::string(label) + std::to_string(number) + texts::kCount;
    };
    const std::string lines[] = {
        LineText(texts::kUndoingRunOf, StartText(summary.startSeconds, regional)),
        folder(texts::kRunPath1, folders ? folders->path1 : std::string()),
        folder(texts::kRunPath2, folders ? folders->path2 : std::string()),
        count(texts::kReplacedFilesToUndo, summary.replacedFiles),
        count(texts::kCreatedFilesToUndo, summary.createdFiles),
        count(texts::kCreatedFoldersToUndo, summary.createdFolders),
    };
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text.push_back(kLineBreak);
        text += line;
    }
    return text;
}

void UndoLastRun(RunHost& host, const UndoSummary* confirmed) {
    host.SetStopRequested(false);
    host.SetRunEnabled(false);
    try {
        host.Log().ClearLog();
        AppendBlock(host.Log(), texts::kUndoStart);
        UndoLatestRun(host, confirmed);
    } catch (...) {
        host.SetRunEnabled(true);
        throw;
    }
    host.SetRunEnabled(true);
    AppendBlock(host.Log(), texts::kUndoEnd);
}

} // namespace mirvex
