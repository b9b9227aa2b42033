// Copying one file over another, relative to held folders, never through a
// symbolic link, and never leaving the destination half-written.

#include "copy_content.h"
#include "entry_kind.h"
#include "entry_name.h"
#include "fd.h"
#include "file_calls.h"
#include "file_system.h"
#include "native_handle.h"
#include "temporary_files.h"
#include "trash.h"

#include <cstdio>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace mirvex::platform {

namespace {

CopyOutcome Failed(CopyFailure failure, int error) {
    return CopyOutcome{failure, error != 0 ? ErrnoText(error) : std::string()};
}

// A folder that did not open has nothing in it to read or to replace.
CopyOutcome FolderFailed(CopyFailure failure, const FolderHandle& folder) {
    return folder.Error().empty() ? Failed(failure, ENOENT) : CopyOutcome{failure, folder.Error()};
}

// Whether the source is still the file it was when it was opened, with the
// same size and the same last change: otherwise what was read may be part
// old and part new, or cut short.
bool UnchangedSince(int fd, const struct stat& opened, int& error) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        error = errno;
        return false;
    }
    return SameFile(now, opened) && now.st_size == opened.st_size &&
           now.st_mtim.tv_sec == opened.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == opened.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == opened.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == opened.st_ctim.tv_nsec;
}

// Moves the complete copy over its destination, or to its free name, once
// the change is noted: a file it replaces goes to the trash first, where
// the file system allows as a second name, so that the rename leaves it
// alive there.
//
// Everything the rename depends on is on the disk before it: the copy's
// content, the journal's line, the trash's record and the old file's name
// there. When the copy flushes its whole file system (CopyFlushesAsWhole),
// that one flush stands for all of them (the journal flushes its line
// itself when it lies elsewhere); otherwise each step has flushed its own.
// Nothing is flushed after the rename: a rename lost in a power cut leaves
// the old file under its name
// (and its second name in the trash), which undo tells from the
// identities, as after a kill just before it.
CopyOutcome PutInPlace(TemporaryFile& temporary, const FolderHandle& folder,
                       const std::string& name, PlannedCopy planned, ReplacedFiles replaced,
                       const NoteFirst& noteFirst) {
    const bool asWhole = planned.flushesFileSystem;
    std::optional<TrashPlace> place;
    if (planned.replacing && replaced == ReplacedFiles::Trash) {
        place.emplace(folder, name,
                      asWhole ? TrashPlace::Flush::ByCaller : TrashPlace::Flush::EachStep);
        if (!place->Reserved())
            return CopyOutcome{CopyFailure::NotTrashed, place->Reservation().detail};
        planned.kept = place->Token();
    }
    if (noteFirst) {
        if (const Noted noted = noteFirst(planned); !noted)
            return CopyOutcome{CopyFailure::NotNoted, noted.error().words};
    }
    // Moved in rather than linked, the old file's name is free: a file
    // that appears there meanwhile is not replaced.
    bool overExisting = planned.replacing;
    if (place) {
        TrashPlace::Kept how{};
        const TrashOutcome kept = place->Keep(&how, &planned.replaced);
        if (!kept.Done())
            return CopyOutcome{CopyFailure::NotTrashed, kept.detail};
        overExisting = how == TrashPlace::Kept::AsLink;
    }
    if (asWhole && !SyncFileSystem(temporary.Get())) {
        const int error = errno;
        if (place)
            place->GiveBack();
        return Failed(CopyFailure::WriteFailed, error);
    }
    int error = 0;
    if (!temporary.ReplaceTarget(name, overExisting, error)) {
        if (place)
            place->GiveBack();
        return Failed(CopyFailure::ReplaceFailed, error);
    }
    if (place)
        place->Confirm();
    CopyOutcome outcome;
    outcome.change =
        planned.replacing ? CopyOutcome::Change::Replaced : CopyOutcome::Change::Created;
    outcome.kept = planned.kept;
    outcome.written = planned.written;
    return outcome;
}

} // namespace

namespace {

// The source, open for reading, and its status.
struct OpenedSource {
    Fd fd;
    struct stat st {};
};

constexpr int kReadFlags = O_RDONLY | O_NOCTTY | O_CLOEXEC;

// Opens for reading the file that the path handle `held` holds, `name` in
// `dirFd`, whose status is `st`: through /proc that very file. Without
// /proc it is opened by its name again, which leaves a moment in which
// another entry may be put there: one that is not the same file is closed
// again unread (but a FIFO's writer has been woken by then).
Fd OpenHeldForReading(int held, int dirFd, const std::string& name, const struct stat& st) {
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", held);
    Fd fd(RetryOnInterrupt([&] { return ::open(procPath, kReadFlags); }));
    if (fd.Valid() || errno != ENOENT)
        return fd;
    fd.Adopt(RetryOnInterrupt(
        [&] { return ::openat(dirFd, name.c_str(), kReadFlags | O_NOFOLLOW | O_NONBLOCK); }));
    struct stat opened {};
    if (fd.Valid() && (::fstat(fd.Get(), &opened) != 0 || !SameFile(opened, st))) {
        fd.Reset();
        errno = ENOENT; // the file looked at is no longer there
    }
    return fd;
}

// Opens the regular file `name` of `folder` for reading (never through a
// link). What it is is looked at first, through a handle that reads
// nothing: a FIFO opened for reading would wake a writer waiting for its
// reader and swallow its message, and a device may act on being opened.
// Gives the copy's outcome when it ends here.
std::optional<CopyOutcome> OpenSourceFile(const FolderHandle& folder, const std::string& name,
                                          OpenedSource& source) {
    if (!folder.Valid())
        return FolderFailed(CopyFailure::SourceNotOpened, folder);
    if (!IsEntryName(name))
        return Failed(CopyFailure::SourceNotOpened, name.empty() ? ENOENT : EINVAL);
    const int dirFd = NativeHandleAccess::Fd(folder);
    const Fd held(RetryOnInterrupt(
        [&] { return ::openat(dirFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!held.Valid())
        return Failed(CopyFailure::SourceNotOpened, errno);
    if (::fstat(held.Get(), &source.st) != 0)
        return Failed(CopyFailure::SourceNotOpened, errno);
    if (S_ISLNK(source.st.st_mode))
        return Failed(CopyFailure::SourceNotOpened, ELOOP); // as an open that follows none says
    if (!S_ISREG(source.st.st_mode))
        return Failed(CopyFailure::SourceNotOpened, 0);
    source.fd = OpenHeldForReading(held.Get(), dirFd, name, source.st);
    if (!source.fd.Valid())
        return Failed(CopyFailure::SourceNotOpened, errno);
    return std::nullopt;
}

// What stands at the destination: nothing, or a regular file that may be
// replaced, and its status.
struct Destination {
    bool exists = false;
    struct stat st {};
};

// Looks at `target` in `dirFd`. Gives the copy's outcome when it ends here:
// the destination is not to be written, or is the source itself, which is
// then already its own copy.
std::optional<CopyOutcome> LookAtDestination(int dirFd, const char* target,
                                             const struct stat& source, Destination& destination) {
    struct stat& dst = destination.st;
    if (::fstatat(dirFd, target, &dst, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return Failed(CopyFailure::DestinationNotCreated, errno);
        return std::nullopt;
    }
    destination.exists = true;
    if (!S_ISREG(dst.st_mode))
        return Failed(CopyFailure::DestinationNotAFile, 0); // a link is never written through
    if (SameFile(dst, source))
        return CopyOutcome{};
    if ((dst.st_mode & 0222) == 0)
        return Failed(CopyFailure::DestinationReadOnly, 0);
    if (::faccessat(dirFd, target, R_OK | W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return Failed(CopyFailure::DestinationReadOnly, errno);
    return std::nullopt;
}

// Writes the source's content and last-write time into `temporary`, a new
// file beside the destination, and gives the finished file's status in
// `written`. Gives the copy's outcome when it ends here. Its content is
// flushed here unless the whole file system is flushed later (`asWhole`).
std::optional<CopyOutcome> WriteCopy(TemporaryFile& temporary, int dirFd, const std::string& name,
                                     const OpenedSource& source, const Destination& destination,
                                     bool asWhole, struct stat& written) {
    // A new file takes the source's permission bits less the umask, which
    // the system applies at creation; an existing one keeps its own.
    if (!temporary.Create(dirFd, name, destination.exists ? 0600 : (source.st.st_mode & 0777)))
        return Failed(CopyFailure::DestinationNotCreated, errno);
    const int out = temporary.Get();
    if (destination.exists) {
        if (::geteuid() == 0)
            (void)::fchown(out, destination.st.st_uid, destination.st.st_gid);
        if (::fchmod(out, destination.st.st_mode & 0777) != 0)
            return Failed(CopyFailure::WriteFailed, errno);
    }
    Stream stream{source.fd.Get(), out};
    switch (StreamContent(stream, source.st.st_size)) {
    case StreamResult::Done:
        break;
    case StreamResult::ReadFailed:
        return Failed(CopyFailure::SourceReadFailed, stream.error);
    case StreamResult::WriteFailed:
        return Failed(CopyFailure::WriteFailed, stream.error);
    case StreamResult::SourceChanged:
        return Failed(CopyFailure::SourceChanged, 0);
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.st.st_mtim};
    if (::futimens(out, times) != 0)
        return Failed(CopyFailure::DateNotSet, errno);
    // The content is on the disk before any name points at it: a power loss
    // after the rename never leaves the destination empty or part-written.
    // A write that failed late (a network file system) shows here too.
    if (!asWhole && RetryOnInterrupt([&] { return ::fsync(out); }) != 0)
        return Failed(CopyFailure::WriteFailed, errno);
    if (::fstat(out, &written) != 0)
        return Failed(CopyFailure::WriteFailed, errno);
    // The copy is whole only if the source stayed as it was opened: one
    // written to, cut or grown meanwhile gave a mix, or a part.
    int error = 0;
    if (!UnchangedSince(source.fd.Get(), source.st, error) || written.st_size != source.st.st_size)
        return Failed(error != 0 ? CopyFailure::SourceReadFailed : CopyFailure::SourceChanged,
                      error);
    return std::nullopt;
}

} // namespace

CopyOutcome CopyReplacing(const FolderHandle& destinationFolder, const std::string& destinationName,
                          const FolderHandle& sourceFolder, const std::string& sourceName,
                          ReplacedFiles replaced, const NoteFirst& noteFirst) {
    OpenedSource source;
    if (auto ended = OpenSourceFile(sourceFolder, sourceName, source))
        return *ended;
    if (!destinationFolder.Valid())
        return FolderFailed(CopyFailure::DestinationNotCreated, destinationFolder);
    if (!IsEntryName(destinationName))
        return Failed(CopyFailure::DestinationNotCreated,
                      destinationName.empty() ? ENOENT : EINVAL);
    const int dirFd = NativeHandleAccess::Fd(destinationFolder);
    const char* target = destinationName.c_str();
    Destination destination;
    if (auto ended = LookAtDestination(dirFd, target, source.st, destination))
        return *ended;

    const bool asWhole =
        CopyFlushesAsWhole(dirFd, destination.exists && replaced == ReplacedFiles::Trash);
    TemporaryFile temporary;
    struct stat written {};
    if (auto ended =
            WriteCopy(temporary, dirFd, destinationName, source, destination, asWhole, written))
        return *ended;
    // The destination must still be the file that was compared: a link or
    // another file put there meanwhile is not replaced.
    const bool exists = destination.exists;
    struct stat now {};
    const bool stillThere = ::fstatat(dirFd, target, &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && (!stillThere || !SameFile(now, destination.st)))
        return Failed(CopyFailure::ReplaceFailed, stillThere ? EEXIST : ENOENT);

    PlannedCopy planned;
    planned.replacing = exists;
    planned.flushesFileSystem = asWhole; // the journal leaves its line to it
    planned.written = IdentityFrom(written, temporary.Get(), "");
    if (exists)
        planned.replaced = IdentityFrom(destination.st, dirFd, target);
    return PutInPlace(temporary, destinationFolder, destinationName, planned,
                      exists ? replaced : ReplacedFiles::Delete, noteFirst);
}

} // namespace mirvex::platform
