#pragma once

// The files in which runs note their changes: one file a run, in the
// folder "mirvex" of the user's state folder. What goes into them is the
// engine's business; here they are plain files that are only ever appended
// to, by one write per entry, so that a run that is killed leaves every
// entry it finished whole.
//
// Journals are trusted only when they are the user's own (see
// ownership.h): the folder and each journal belong to the user the program
// runs as, and no one else may write in them.

#include "expected.h"
#include "file_system.h"
#include "ownership.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvex::platform {

// The folder of the journals (absolute, without a trailing '/').
std::string JournalFolder();

// Whether the folder of the journals is the user's own; nothing when it
// does not exist (or is not a folder).
std::optional<Ownership> JournalFolderOwnership();

// One journal, open for appending and locked: a journal being written by a
// run, or undone, is locked, and no one else opens it until that ends.
class JournalFile {
public:
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    enum class Result {
        Opened,       // not a failure: the journal is open
        NameTaken,    // Create: a journal of that name exists
        Missing,      // Open: no journal of that name
        Busy,         // Open: someone holds its lock
        NotOwned,     // the journal or its folder belongs to another user
        OpenToOthers, // other users may write the journal or its folder
        Failed,       // see the detail
    };

    // A journal opened, or why not.
    using Opening = Expected<std::unique_ptr<JournalFile>, Result>;
    // Creates the journal `name` (making the folder first when missing).
    static Opening Create(const std::string& name);
    // Opens the existing journal `name` for reading and appending.
    static Opening Open(const std::string& name);

    // When an entry reaches the disk: before Append returns (it guards a
    // change made next), or with whatever flush comes later (it only tells
    // how a change went, and losing it looks to undo like a kill just
    // after the change).
    enum class Flush { Now, Later };

    // Adds `entry` at the end with one write. When it did not go in whole,
    // it fails, and the journal is cut back to where it ended before, so
    // that what follows starts on a line of its own.
    Expected<Success, Result> Append(const std::string& entry, Flush flush = Flush::Now);

    // Adds `entry`, which guards the copy `planned` in `folder` that
    // CopyReplacing makes next, as Append does. Where that copy makes the
    // whole file system durable right before its change (as
    // `planned.flushesFileSystem` says), and the journal lies on that same
    // file system, the entry is left to that flush; otherwise it is flushed
    // at once. An entry for a copy that waits (`planned.waits`) is left to
    // the flush that commits it.
    Expected<Success, Result> AppendBeforeCopyIn(const std::string& entry,
                                                 const FolderHandle& folder,
                                                 const PlannedCopy& planned);

    // Makes every entry added so far durable, those left to a later flush
    // too (as CommitCopies does for the entries of copies that waited).
    Expected<Success, Result> FlushEntries();
    // Whether one flush of the whole file system that holds `folder` takes
    // the journal along.
    bool SharesFileSystemWith(const FolderHandle& folder) const;

    // The whole file as it stands.
    std::optional<std::string> ReadAll() const;

    // Removes this journal, which this object holds locked.
    void Remove();

    // The system's own hold on the file, opaque here.
    struct Held;

private:
    explicit JournalFile(std::unique_ptr<Held> held);
    std::unique_ptr<Held> held_;
};

// The names of the journals (regular files of the folder), sorted by bytes.
std::vector<std::string> JournalNames();

// Removes the journal `name`, unless someone holds its lock.
void RemoveJournal(const std::string& name);

} // namespace mirvex::platform
