#pragma once

// What the engine needs from the operating system's file services. Paths are
// byte strings in the file system's own encoding.
//
// Below the two folders a user names, everything works relative to folders
// held open, and a symbolic link is never followed, for reading or for
// writing: a link planted in either tree, or swapped in during a run, leads
// nowhere outside it. A name is the name of one entry of a held folder: a
// path with a separator in it names nothing there, and reaches nothing.

#include "expected.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvex::platform {

// A folder held open. Names in it are looked up without walking its path
// again, and the folder stays the same one even if its path is renamed or
// replaced meanwhile. Not valid when the folder could not be opened.
class FolderHandle {
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    bool Valid() const { return native_ != kNone; }
    // The system's words for why the folder could not be opened.
    const std::string& Error() const { return error_; }

private:
    friend struct NativeHandleAccess; // the system's own sources only
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t native_ = kNone; // the system's handle, opaque here
    std::string error_;
    // Whether it was opened by a process that may read every file, which
    // spares asking the system about each file.
    bool readsEverything_ = false;
    // Whether the folder's entries can be read through the handle itself,
    // and whether they have been: the next listing then starts over.
    bool listable_ = false;
    mutable bool listed_ = false;
};

// Opens a folder the user named. Symbolic links on its path are followed:
// the user chose them.
FolderHandle OpenNamedFolder(const std::string& path);

// Opens the sub-folder `name` of `parent`. A symbolic link there is not
// followed, so the handle is never valid for one.
FolderHandle OpenSubfolder(const FolderHandle& parent, const std::string& name);

// Another handle to the folder `folder` holds, independent of it: each may
// be used, listed and closed on its own, on different threads.
FolderHandle AnotherHandle(const FolderHandle& folder);

// Which file (or folder) it is, as the system tells one from another on a
// machine: the volume it lives on and its number there. Opaque to the
// engine but for its text, and wide enough for every system's numbers.
struct FileKey {
    std::array<std::uint64_t, 3> words{};
    friend bool operator==(const FileKey&, const FileKey&) = default;
};
// The key's text, as journals keep it: its numbers, separated by ':'. On
// one system every key's text has the same number of fields.
std::string FileKeyText(const FileKey& key);
std::size_t FileKeyFields();
// The key whose text fields these are; nothing when they are not one.
std::optional<FileKey> FileKeyFrom(const std::vector<std::string_view>& fields);

// Identity of a folder, to recognise the same folder reached twice.
using FolderId = FileKey;
std::optional<FolderId> IdentityOf(const FolderHandle& folder);

// Whether a held folder is the top folder of its file system (a mount
// point, or the root), where the desktops keep a trash of that file system.
bool IsTopOfFileSystem(const FolderHandle& folder);

// What a folder named `name` is when it stands in the top folder of a file
// system: the trash the system's desktops keep there (".Trash-1000" on
// Linux; "$RECYCLE.BIN" and Mirvex's own ".Mirvex-Trash-<SID>" on Windows),
// the system's own data ("System Volume Information" on Windows), or an
// ordinary folder. A walk carries neither of the first two across.
enum class TopFolderKind { Ordinary, Trash, SystemData };
TopFolderKind KindOfTopFolder(const std::string& name);

// The absolute path of the folder a user named, without links, "." or "..".
std::optional<std::string> RealPathOf(const std::string& path);

// Whether `path` names a folder once symbolic links are followed.
bool IsFolder(const std::string& path);

// What a path the user typed names, symbolic links followed: nothing that
// can be reached, a folder, a regular file, or something that is there but
// holds no files: a link that leads nowhere (a symbolic link or reparse
// point whose target is gone), a pipe, a socket or a device.
enum class PathTarget { Nothing, Folder, File, LinkToNothing, Pipe, Socket, Device };
PathTarget WhatPathNames(const std::string& path);

// One entry of a folder listing, and what it is, never following a link.
struct ListedEntry {
    enum class Kind {
        Folder,
        File,  // a regular file
        Link,  // a symbolic link, whatever it points at
        Other, // a FIFO, a socket, a device
    };
    std::string name;
    Kind kind = Kind::Other;
};

// A whole listing: "." and ".." first, then every other entry in byte order
// of its name. Nothing is left out. When the folder cannot be listed, or the
// listing breaks off part-way, `error` holds the system's words.
struct Listing {
    std::vector<ListedEntry> entries;
    std::optional<std::string> error;
};
Listing ListFolder(const FolderHandle& folder);
// The same, with only the entries whose names `keep` accepts, in the same
// order: a look for a few names costs little more than reading the folder.
using NameFilter = bool (*)(const std::string& name);
Listing ListFolder(const FolderHandle& folder, NameFilter keep);
// The same for a folder the user named (a path ending in '/').
Listing ListFolder(const std::string& folder);

// A file's size and last-write time, which tell whether its content may
// have changed.
struct SizeAndTime {
    std::int64_t size = 0;
    std::int64_t lastWriteSeconds = 0; // since 1970-01-01 00:00:00 UTC
    std::int32_t lastWriteNanoseconds = 0;
    friend bool operator==(const SizeAndTime&, const SizeAndTime&) = default;
};

// What a look-up of a file name finds: what stands there, and when it is a
// readable file, its size and last-write time.
struct FileLookup : SizeAndTime {
    enum class State {
        Missing,    // nothing of that name (or no folder to look in)
        NotRegular, // a folder, a symbolic link, a FIFO, a socket, a device
        Unreadable, // a regular file that we may not read
        Readable,
    } state = State::Missing;
    // Whether a readable file has other names too (hard links): a change
    // made through one of them is told to that name's folder alone (see
    // change_watch.h).
    bool otherNames = false;
    friend bool operator==(const FileLookup&, const FileLookup&) = default;
};
// Looks `name` up in `folder` without following a link and without opening
// the file, so nothing can block on a FIFO or wake a device.
FileLookup LookUpFile(const FolderHandle& folder, const std::string& name);

// The offset of local time from UTC in force now, in seconds.
std::int64_t LocalUtcOffsetNow();

// A relative path with the current folder in front, as the system would
// find it now; an absolute or empty path as it is. Nothing is resolved:
// links and "." stay as they are.
std::string AbsolutePath(const std::string& path);

// The permission bits of a held folder, as the system numbers them: read,
// write and search for its owner, its group and others, and the set-user,
// set-group and sticky bits. Nothing when the system cannot say.
std::optional<unsigned> PermissionBitsOf(const FolderHandle& folder);

// The permission bits of a folder made in the likeness of none.
inline constexpr unsigned kNewFolderPermissions = 0777;

// Creates the sub-folder `name` of `parent`, for the files a walk will copy
// there, with `permissions` (as PermissionBitsOf gives them) less the
// process's umask, as a copy of a folder takes its source's. Its owner may
// always read, write and search it: the run must be able to fill it, and an
// undo to empty it. A folder already standing there will do, as it is;
// anything else of that name (a file, a symbolic link) is a failure. Gives
// whether a new folder was made.
enum class CreateFolderFailure { NotCreated };
using FolderCreation = Expected<bool, CreateFolderFailure>;
FolderCreation CreateSubfolder(const FolderHandle& parent, const std::string& name,
                               unsigned permissions = kNewFolderPermissions);

enum class CopyFailure {
    None,
    SourceNotOpened,       // missing, a link or not a regular file, or unreadable
    SourceReadFailed,      // read error part-way
    SourceChanged,         // written to, cut or grown while it was read
    DestinationNotAFile,   // a folder, a symbolic link or another non-regular file
    DestinationReadOnly,   // write access granted to no one, or denied to us
    DestinationNotCreated, // its folder is missing or refuses a new file
    WriteFailed,           // a full disk, a device error
    DateNotSet,            // the last-write time could not be carried over
    ReplaceFailed,         // the finished copy could not be moved into place
    NotTrashed,            // the file it would replace could not go to the trash
    NotNoted,              // the change could not be noted before it was made
};

// What becomes of the file a copy replaces: it goes to the user's trash
// (see trash.h), or it is deleted.
enum class ReplacedFiles { Trash, Delete };

// When a file was made, where the file system keeps it.
struct BirthTime {
    std::int64_t seconds = 0; // since 1970-01-01 00:00:00 UTC
    std::int32_t nanoseconds = 0;
    friend bool operator==(const BirthTime&, const BirthTime&) = default;
};

// What tells one particular file: which it is (its key), its size,
// last-write time and owner, and when it was made where the file system
// says. A rename or a second name on the same file system keeps all of
// these, so a file found with the same identity later is the very file,
// unchanged in size and date; a file made since under a number given again
// (ext4 gives a freed number to the next file) differs in its birth time.
struct FileIdentity : SizeAndTime {
    FileKey key;
    std::uint32_t owner = 0;
    std::optional<BirthTime> born = std::nullopt; // none where the file system keeps none
    // Birth times count where both identities have one: an identity noted
    // before they were kept still tells the same file.
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return static_cast<const SizeAndTime&>(a) == static_cast<const SizeAndTime&>(b) &&
               a.key == b.key && a.owner == b.owner && (!a.born || !b.born || *a.born == *b.born);
    }
};

// A file a copy kept rather than replaced outright (see trash.h): the
// platform's own token for it, given when the file is kept and taken back
// to restore it. Its text is what journals keep and what reports show; it
// is empty when nothing was kept.
struct KeptFile {
    std::string text;
    bool Empty() const { return text.empty(); }
    friend bool operator==(const KeptFile&, const KeptFile&) = default;
};

// A copy's change as it is about to be made: the complete new content,
// still under a temporary name, and, when it replaces a file, that file and
// how it will be kept (nothing when it is to be deleted).
struct PlannedCopy {
    bool replacing = false;
    FileIdentity written;
    FileIdentity replaced; // when replacing
    KeptFile kept;         // when replacing
    // Whether the copy flushes its folder's whole file system just before
    // the change, which takes along whatever was written there meanwhile
    // (the journal's line too, where the journal lies on that file system).
    bool flushesFileSystem = false;
    // Whether the change waits for others (pending_copy.h): then whatever
    // guards it is flushed when the waiting copies are committed, before
    // their changes, not on its own now.
    bool waits = false;
};

// Told of a copy's change before anything is changed. The change is made
// only when it is Noted; otherwise the copy fails as NotNoted, with the
// failure's words.
using Noted = Expected<Success, CopyFailure>;
using NoteFirst = std::function<Noted(const PlannedCopy& planned)>;

struct CopyOutcome {
    CopyOutcome() = default;
    CopyOutcome(CopyFailure why, std::string words) : failure(why), detail(std::move(words)) {}

    CopyFailure failure = CopyFailure::None;
    std::string detail; // the system's own words for the cause, if any
    bool TookPlace() const { return failure == CopyFailure::None; }

    // What a copy that took place changed: nothing (a file onto itself), a
    // new file, or a file replaced; how the replaced file was kept (nothing
    // when it was deleted); and what was written, as the file system keeps
    // it.
    enum class Change { None, Created, Replaced } change = Change::None;
    KeptFile kept;
    FileIdentity written;
};

// Makes the file `destinationName` in `destinationFolder` a copy of
// `sourceName` in `sourceFolder`: content (holes stay holes) and exact
// last-write time. Neither name is followed if it is a symbolic link: a link
// as the source does not open, a link as the destination is left alone.
//
// The content goes to a temporary file in the destination's folder, locked
// while it is written, and replaces the destination in one rename only once
// complete: on any failure, or if the program is killed, the destination is
// exactly as it was. An existing destination keeps its permission bits (and,
// when run as root, its owner); a new one takes the source's, less the
// process's umask. A read-only destination is not replaced. A copy of a file
// onto itself leaves it as it was.
//
// A destination replaced while `replaced` says Trash is kept in the trash,
// as a second name of the same file until the rename, so that its name
// never stands empty (see TrashPlace::Keep). If no trash can take it, it is
// not replaced and stays exactly as it was.
//
// Once the new content is complete, and before the destination is touched,
// `noteFirst` (when given) is told what is about to change; the change is
// made only if it agrees.
CopyOutcome CopyReplacing(const FolderHandle& destinationFolder, const std::string& destinationName,
                          const FolderHandle& sourceFolder, const std::string& sourceName,
                          ReplacedFiles replaced, const NoteFirst& noteFirst = {});

// The system's words for two failures the engine meets on its own: nothing
// found where something was looked for, and something already there.
std::string NotFoundText();
std::string AlreadyThereText();

// A temporary name for a copy of the file `name`: "." and the name, cut to
// fit the longest name a file system allows (never inside a UTF-8
// character), then ".mirvex-" and sixteen random hexadecimal digits.
std::string TemporaryNameFor(const std::string& name);

// Whether `name` is one of the temporary names a copy writes under. Such
// names are the program's own, never the user's data.
bool IsTemporaryName(const std::string& name);

// A temporary file met in a folder: moved to the trash when its writer is
// gone (nobody holds its lock), since a file of the user's may carry such a
// name; left alone while a copy is writing it, or when no trash takes it.
enum class TemporaryFileState { Removed, InUse, NotRemoved };
TemporaryFileState ClearStaleTemporary(const FolderHandle& folder, const std::string& name);

// Called for an interrupt (Ctrl+C) instead of ending the program. It may
// be called at any moment, as a signal handler is, and must do no more.
using InterruptHandler = void (*)();

// Makes the system's requests that the program stop (on POSIX the hang-up,
// terminate and interrupt signals) remove the temporary file of a copy in
// progress and end the program at once, with the status a shell expects of
// such an end. A request the program was started to ignore (under nohup,
// say) stays ignored. When `onInterrupt` is given, an interrupt calls it
// instead of ending the program.
void EndCleanlyOnStopRequests(InterruptHandler onInterrupt = nullptr);

// Ends the program at once as an interrupt does, removing the temporary
// file of a copy in progress. Safe to call from an InterruptHandler.
[[noreturn]] void EndForInterrupt();

// How writing a whole file went.
struct WriteOutcome {
    enum class Failure {
        None,
        NotCreated, // no file can be made there (a missing or closed folder, a folder of that name)
        NotWritten, // the content did not go in whole (a full disk), or could not replace the file
        NotKept,    // the file it would replace could not be kept in the trash: it stays as it was
    } failure = Failure::None;
    std::string detail; // the system's own words for the cause
    bool Written() const { return failure == Failure::None; }
};

// A file written piece by piece through a temporary file beside it, which
// Commit renames into place once complete: until then the file at `path` is
// as it was, and on failure, or when the object goes without Commit, the
// temporary file is removed. A new file gets the usual mode; an existing
// one keeps its mode. A read-only file (no write bit for anyone, or no write
// access for us) is not replaced.
class ReplacingFile {
public:
    // What becomes of a file that stands at `path` when the new one is put
    // in its place: replaced outright, or kept in the trash first, as a copy
    // keeps the file it replaces (when the trash cannot take it, nothing is
    // replaced: Failure::NotKept).
    enum class OldFile { Replaced, Kept };

    // Creates the temporary file; Outcome() says whether that worked.
    explicit ReplacingFile(const std::string& path, OldFile old = OldFile::Replaced);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Adds `data` at the end. Does nothing once a step has failed.
    void Write(const char* data, std::size_t length);
    void Write(const std::string& data) { Write(data.data(), data.size()); }
    // Puts the finished file in place, unless a step has failed.
    WriteOutcome Commit();
    // The first failure, if any.
    const WriteOutcome& Outcome() const { return outcome_; }

private:
    // Ends the file with the first failure and the system's words for it.
    void Fail(WriteOutcome::Failure failure, const std::string& words);

    // Puts the finished file in place as `name` of `folder`, keeping the
    // file there first when asked to (the same on every system).
    void FinishInPlace(const FolderHandle& folder, const std::string& name, bool exists);
    // Renames the finished temporary file into place; false with the
    // system's error code in `error` when it could not.
    bool PutInPlace(bool targetExists, int& error);
    // The system's words for such an error code.
    static std::string ErrorText(int error);

    struct Writing; // the system's own: the folder and the temporary file
    std::unique_ptr<Writing> writing_;
    WriteOutcome outcome_;
    OldFile old_;
};

} // namespace mirvex::platform
