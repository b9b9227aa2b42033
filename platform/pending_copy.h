#pragma once

// Copies that wait for each other before their changes are made, so that
// what their changes depend on reaches the disk with one flush for all of
// them instead of one (or two) for each.
//
// A copy is started as CopyReplacing makes it (see file_system.h) up to its
// change: its content is complete in a file that has no name in the
// folder, the trash has the record of the file it will replace, and its
// change is noted (the journal's entry written, not yet flushed). Then it
// waits. CommitCopies makes the changes of many waiting copies: each
// replaced file is kept in the trash, everything the changes depend on is
// made durable at once (one flush of each file system where that stands
// for the flushes of each file, see CopyReplacing), and then each copy
// takes its name, in order.
//
// A copy dropped without being committed changes nothing: its content goes,
// and so does its place in the trash. A program killed while copies wait
// leaves no name behind for any of them, and the destinations as they were;
// their noted changes were not made, which undo tells from the identities.

#include "file_system.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvex::platform {

class JournalFile;

class PendingCopy {
public:
    PendingCopy();
    ~PendingCopy();
    PendingCopy(PendingCopy&& other) noexcept;
    PendingCopy& operator=(PendingCopy&& other) noexcept;
    PendingCopy(const PendingCopy&) = delete;
    PendingCopy& operator=(const PendingCopy&) = delete;

    // Whether it may wait for others: while it waits it shows under no
    // name, so nothing of it stays behind if the program ends meanwhile.
    // One that cannot (where the system gives its files a name from the
    // start) is to be committed at once.
    bool CanWait() const;
    // The bytes of content it wrote, which the commit's flush writes out.
    std::int64_t Bytes() const;

    struct State; // the system's own
    explicit PendingCopy(std::unique_ptr<State> state);
    State* Get() const { return state_.get(); }

private:
    std::unique_ptr<State> state_;
};

// A copy started: its outcome when it ended before its change (it failed,
// or there is nothing to change), otherwise the copy that waits.
struct StartedCopy {
    std::optional<CopyOutcome> ended;
    PendingCopy waiting;
};

// Starts the copy of `sourceName` over `destinationName` as CopyReplacing
// does, up to its change; `noteFirst` is told of the change, whose entry
// the journal may leave to CommitCopies' flush (PlannedCopy::waits).
StartedCopy StartCopy(const FolderHandle& destinationFolder, const std::string& destinationName,
                      const FolderHandle& sourceFolder, const std::string& sourceName,
                      ReplacedFiles replaced, const NoteFirst& noteFirst);

// Makes the changes of `copies`, in their order, and gives each one's
// outcome in the same order: done, or why not, as CopyReplacing says it. A
// flush that fails fails the copies that depended on it, and only those;
// `journal`, when given, is the journal whose entries noted them, flushed
// with them unless a file system's flush takes it along. The copies are
// used up.
std::vector<CopyOutcome> CommitCopies(std::vector<PendingCopy>& copies, JournalFile* journal);

// The most descriptors a copy holds open while it waits.
inline constexpr std::size_t kMostDescriptorsPerWaitingCopy = 5;

// How many copies may wait at once without leaving the process short of
// descriptors.
std::size_t MostWaitingCopies();

} // namespace mirvex::platform
