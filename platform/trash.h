#pragma once

// Where a copy keeps the files it replaces, so that nothing is deleted
// outright: the system's trash, where the user's file manager shows the
// kept files and can put them back. Keeping a file gives a token for it
// (KeptFile), which the run's journal stores; restoring takes the token
// back. A file never crosses to another file system or volume on the way,
// so keeping it is a rename or a second name, never a copy. A trash is used
// only when it is the user's own.

#include "file_system.h"

#include <memory>
#include <optional>
#include <string>

namespace mirvex::platform {

enum class TrashFailure {
    None,
    NoTrash,      // no trash can be found or made on the file's file system
    NotMoved,     // the file is missing, or the trash refused it
    NotOwned,     // the trash's folder belongs to another user
    OpenToOthers, // other users may write in the trash's folder
    NotTheFile,   // another file stands where the expected one was
};

struct TrashOutcome {
    TrashFailure failure = TrashFailure::None;
    std::string detail; // the system's own words for the cause, if any
    bool Done() const { return failure == TrashFailure::None; }
};

// A place in a trash for the file `name` of a held folder. Creating it picks
// the trash and writes the file's record under a name no other trashed file
// has (the record is created exclusively, so two programs never share a
// name); the file itself is not touched until Keep or MoveIn.
//
// A place that is neither confirmed nor given back is given back when it
// ends. Giving back never loses content: whatever the trash holds goes back
// only where that is safe, and otherwise stays in the trash with its record.
class TrashPlace {
public:
    // How the place's own steps (its record, the file's name in the trash)
    // reach the disk: each is flushed before what depends on it, or all are
    // left to the caller, who makes the whole file system durable before
    // the change that depends on them (a copy's rename, see CopyReplacing).
    // Where the system has no such flush, each step flushes its own.
    enum class Flush { EachStep, ByCaller };

    // The record names the file by its folder's path as the system knows it
    // (links resolved); where the system cannot tell it, no place is
    // reserved.
    TrashPlace(const FolderHandle& folder, const std::string& name, Flush flush = Flush::EachStep);
    ~TrashPlace();
    TrashPlace(const TrashPlace&) = delete;
    TrashPlace& operator=(const TrashPlace&) = delete;

    bool Reserved() const { return Reservation().Done(); }
    // Why no place could be reserved.
    const TrashOutcome& Reservation() const;

    // Puts the file in the trash while it keeps its own name: as a second
    // name of the same file (a hard link) where the file system allows
    // that, so the name never stands empty and whatever is then renamed
    // over it leaves the old file alive in the trash. Where links are not
    // allowed (a file system without them, a file of another user under
    // protected links) the file is moved in instead, and its own name is
    // then free. With `expected`, a file that is not that one (swapped in
    // since it was looked at) is not kept: NotTheFile.
    enum class Kept { AsLink, ByMove };
    TrashOutcome Keep(Kept* how = nullptr, const FileIdentity* expected = nullptr);

    // Moves the file into the trash: its own name is then free. With
    // `expected`, a file that is not that one goes back: NotTheFile.
    TrashOutcome MoveIn(const FileIdentity* expected = nullptr);

    // Undoes the reservation: the record goes, and so does a link whose
    // file still stands under its own name; a moved file goes back when its
    // name is still free.
    void GiveBack();

    // The file stays in the trash for good.
    void Confirm();

    // The trashed file's absolute path (in files/), once reserved.
    const std::string& TrashedPath() const;
    // The same as the platform's token for the kept file.
    KeptFile Token() const { return KeptFile{TrashedPath()}; }

private:
    struct State;
    std::unique_ptr<State> state_;
};

// What the trash holds of the kept file `kept` (as a copy's outcome gave
// it): whether that trash is the user's own (NotOwned or OpenToOthers
// otherwise), and the file there, if a regular file stands there. No
// symbolic link on the way is followed.
struct TrashedFile {
    TrashOutcome trust;
    std::optional<FileIdentity> file;
};
TrashedFile InspectKept(const KeptFile& kept);

// Restores the kept file `kept` as `name` in `folder`, and removes its
// record, if it is the file `expected` in a trash of the user's own, with
// its record: a file in a trash's files/ folder without one was not put
// there by a TrashPlace. With `replacing`, whatever stands under `name` is
// replaced; otherwise the name must be free.
TrashOutcome RestoreKept(const KeptFile& kept, const FileIdentity& expected,
                         const FolderHandle& folder, const std::string& name, bool replacing);

// Removes the kept file `kept` and its record from a trash of the user's
// own, when it is a second name of the file `expected` that still stands
// as `name` in `folder`: the file itself stays where it is.
TrashOutcome DropKeptSecondName(const KeptFile& kept, const FileIdentity& expected,
                                const FolderHandle& folder, const std::string& name);

} // namespace mirvex::platform
