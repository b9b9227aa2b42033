// Copying one file over another, relative to held folders, never through a
// symbolic link, and never leaving the destination half-written.

#include "entry_kind.h"
#include "entry_name.h"
#include "fd.h"
#include "file_calls.h"
#include "file_system.h"
#include "native_handle.h"
#include "temporary_files.h"
#include "trash.h"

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

enum class StreamResult { Done, ReadFailed, WriteFailed };

// Copies the bytes [from, to) of `in` to the same place in `out`, by hand.
StreamResult CopyRangeByBuffer(int in, int out, off_t from, off_t to, int& error) {
    constexpr std::size_t kBufferSize = 1 << 20;
    static thread_local std::vector<char> buffer(kBufferSize);
    while (from < to) {
        const auto want = static_cast<std::size_t>(std::min<off_t>(to - from, kBufferSize));
        const ssize_t n = RetryOnInterrupt([&] { return ::pread(in, buffer.data(), want, from); });
        if (n < 0) {
            error = errno;
            return StreamResult::ReadFailed;
        }
        if (n == 0)
            return StreamResult::Done; // the source shrank meanwhile
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = RetryOnInterrupt([&] {
                return ::pwrite(out, buffer.data() + done, static_cast<std::size_t>(n - done),
                                from + done);
            });
            if (w < 0) {
                error = errno;
                return StreamResult::WriteFailed;
            }
            done += w;
        }
        from += n;
    }
    return StreamResult::Done;
}

// Copies the bytes [from, to) in the kernel where it can.
StreamResult CopyRange(int in, int out, off_t from, off_t to, int& error) {
    while (from < to) {
        off_t inAt = from, outAt = from;
        const auto want = static_cast<std::size_t>(to - from);
        const ssize_t n = ::copy_file_range(in, &inAt, out, &outAt, want, 0);
        if (n > 0) {
            from += n;
            continue;
        }
        if (n == 0)
            return StreamResult::Done; // the source shrank meanwhile
        if (errno == EINTR)
            continue;
        // Not offered between these two files: carry on by hand.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EBADF || errno == EPERM)
            return CopyRangeByBuffer(in, out, from, to, error);
        error = errno;
        // copy_file_range does not say which side failed; a full disk or a
        // quota is the destination's fault, anything else the source's.
        return (error == ENOSPC || error == EDQUOT || error == EFBIG) ? StreamResult::WriteFailed
                                                                      : StreamResult::ReadFailed;
    }
    return StreamResult::Done;
}

// Copies the first `size` bytes of `in` to `out`: only the parts that hold
// data, so that the holes of a sparse file stay holes in its copy.
StreamResult StreamContent(int in, int out, off_t size, int& error) {
    off_t at = 0;
    while (at < size) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break; // nothing but a hole up to the end
            // The file system cannot tell holes: copy the rest whole.
            const StreamResult rest = CopyRange(in, out, at, size, error);
            if (rest != StreamResult::Done)
                return rest;
            break;
        }
        if (data >= size)
            break;
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > size)
            hole = size;
        const StreamResult part = CopyRange(in, out, data, hole, error);
        if (part != StreamResult::Done)
            return part;
        at = hole;
    }
    // A trailing hole, or a file made of holes only.
    if (::ftruncate(out, size) != 0) {
        error = errno;
        return StreamResult::WriteFailed;
    }
    return StreamResult::Done;
}

// Opens the source for reading, never following a link, never blocking and
// never becoming a controlling terminal.
int OpenSource(int dirFd, const std::string& name) {
    return RetryOnInterrupt([&] {
        return ::openat(dirFd, name.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
}

// Moves the complete copy over its destination, or to its free name, once
// the change is noted: a file it replaces goes to the trash first, where
// the file system allows as a second name, so that the rename leaves it
// alive there.
CopyOutcome PutInPlace(TemporaryFile& temporary, const FolderHandle& folder,
                       const std::string& name, PlannedCopy planned, ReplacedFiles replaced,
                       const NoteFirst& noteFirst) {
    std::optional<TrashPlace> place;
    if (planned.replacing && replaced == ReplacedFiles::Trash) {
        place.emplace(folder, name);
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

// Opens the regular file `name` of `folder` for reading (never through a
// link). Gives the copy's outcome when it ends here.
std::optional<CopyOutcome> OpenSourceFile(const FolderHandle& folder, const std::string& name,
                                          OpenedSource& source) {
    if (!folder.Valid())
        return FolderFailed(CopyFailure::SourceNotOpened, folder);
    if (!IsEntryName(name))
        return Failed(CopyFailure::SourceNotOpened, name.empty() ? ENOENT : EINVAL);
    source.fd = Fd(OpenSource(NativeHandleAccess::Fd(folder), name));
    if (!source.fd.Valid())
        return Failed(CopyFailure::SourceNotOpened, errno);
    if (::fstat(source.fd.Get(), &source.st) != 0)
        return Failed(CopyFailure::SourceNotOpened, errno);
    if (!S_ISREG(source.st.st_mode))
        return Failed(CopyFailure::SourceNotOpened, 0);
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
// `written`. Gives the copy's outcome when it ends here.
std::optional<CopyOutcome> WriteCopy(TemporaryFile& temporary, int dirFd, const std::string& name,
                                     const OpenedSource& source, const Destination& destination,
                                     struct stat& written) {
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
    int error = 0;
    switch (StreamContent(source.fd.Get(), out, source.st.st_size, error)) {
    case StreamResult::Done:
        break;
    case StreamResult::ReadFailed:
        return Failed(CopyFailure::SourceReadFailed, error);
    case StreamResult::WriteFailed:
        return Failed(CopyFailure::WriteFailed, error);
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.st.st_mtim};
    if (::futimens(out, times) != 0)
        return Failed(CopyFailure::DateNotSet, errno);
    // Closing a second descriptor reports a write that failed late (a
    // network file system), while the first keeps the file locked.
    if (::close(::dup(out)) != 0)
        return Failed(CopyFailure::WriteFailed, errno);
    if (::fstat(out, &written) != 0)
        return Failed(CopyFailure::WriteFailed, errno);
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

    TemporaryFile temporary;
    struct stat written {};
    if (auto ended = WriteCopy(temporary, dirFd, destinationName, source, destination, written))
        return *ended;
    int error = 0;
    if (!temporary.Name(error))
        return Failed(CopyFailure::DestinationNotCreated, error);
    // The destination must still be the file that was compared: a link or
    // another file put there meanwhile is not replaced.
    const bool exists = destination.exists;
    struct stat now {};
    const bool stillThere = ::fstatat(dirFd, target, &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && (!stillThere || !SameFile(now, destination.st)))
        return Failed(CopyFailure::ReplaceFailed, stillThere ? EEXIST : ENOENT);

    PlannedCopy planned;
    planned.replacing = exists;
    planned.written = IdentityFrom(written, temporary.Get(), "");
    if (exists)
        planned.replaced = IdentityFrom(destination.st, dirFd, target);
    return PutInPlace(temporary, destinationFolder, destinationName, planned,
                      exists ? replaced : ReplacedFiles::Delete, noteFirst);
}

} // namespace mirvex::platform
