// Copying one file over another, relative to held folders, never through a
// symbolic link, and never leaving the destination half-written.

#include "entry_kind.h"
#include "entry_name.h"
#include "fd.h"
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

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
        planned.keptAt = place->TrashedPath();
    }
    std::string why;
    if (noteFirst && !noteFirst(planned, why))
        return CopyOutcome{CopyFailure::NotNoted, why};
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
    outcome.keptAt = planned.keptAt;
    outcome.written = planned.written;
    return outcome;
}

} // namespace

CopyOutcome CopyReplacing(const FolderHandle& destinationFolder, const std::string& destinationName,
                          const FolderHandle& sourceFolder, const std::string& sourceName,
                          ReplacedFiles replaced, const NoteFirst& noteFirst) {
    if (!sourceFolder.Valid())
        return FolderFailed(CopyFailure::SourceNotOpened, sourceFolder);
    if (!IsEntryName(sourceName))
        return Failed(CopyFailure::SourceNotOpened, sourceName.empty() ? ENOENT : EINVAL);
    Fd in(OpenSource(NativeHandleAccess::Fd(sourceFolder), sourceName));
    if (!in.Valid())
        return Failed(CopyFailure::SourceNotOpened, errno);
    struct stat src {};
    if (::fstat(in.Get(), &src) != 0)
        return Failed(CopyFailure::SourceNotOpened, errno);
    if (!S_ISREG(src.st_mode))
        return Failed(CopyFailure::SourceNotOpened, 0);

    if (!destinationFolder.Valid())
        return FolderFailed(CopyFailure::DestinationNotCreated, destinationFolder);
    if (!IsEntryName(destinationName))
        return Failed(CopyFailure::DestinationNotCreated,
                      destinationName.empty() ? ENOENT : EINVAL);
    const int dirFd = NativeHandleAccess::Fd(destinationFolder);
    const char* target = destinationName.c_str();
    struct stat dst {};
    bool exists = false;
    if (::fstatat(dirFd, target, &dst, AT_SYMLINK_NOFOLLOW) == 0) {
        exists = true;
        if (!S_ISREG(dst.st_mode))
            return Failed(CopyFailure::DestinationNotAFile, 0); // a link is never written through
        if (SameFile(dst, src))
            return CopyOutcome{}; // the same file: it already is its own copy
        if ((dst.st_mode & 0222) == 0)
            return Failed(CopyFailure::DestinationReadOnly, 0);
        if (::faccessat(dirFd, target, R_OK | W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
            return Failed(CopyFailure::DestinationReadOnly, errno);
    } else if (errno != ENOENT) {
        return Failed(CopyFailure::DestinationNotCreated, errno);
    }

    // A new file takes the source's permission bits less the umask, which
    // the system applies at creation; an existing one keeps its own.
    TemporaryFile temporary;
    if (!temporary.Create(dirFd, destinationName, exists ? 0600 : (src.st_mode & 0777)))
        return Failed(CopyFailure::DestinationNotCreated, errno);
    const int out = temporary.Get();
    if (exists) {
        if (::geteuid() == 0)
            (void)::fchown(out, dst.st_uid, dst.st_gid);
        if (::fchmod(out, dst.st_mode & 0777) != 0)
            return Failed(CopyFailure::WriteFailed, errno);
    }

    int error = 0;
    switch (StreamContent(in.Get(), out, src.st_size, error)) {
    case StreamResult::Done:
        break;
    case StreamResult::ReadFailed:
        return Failed(CopyFailure::SourceReadFailed, error);
    case StreamResult::WriteFailed:
        return Failed(CopyFailure::WriteFailed, error);
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, src.st_mtim};
    if (::futimens(out, times) != 0)
        return Failed(CopyFailure::DateNotSet, errno);
    // Closing a second descriptor reports a write that failed late (a
    // network file system), while the first keeps the file locked.
    if (::close(::dup(out)) != 0)
        return Failed(CopyFailure::WriteFailed, errno);
    struct stat written {};
    if (::fstat(out, &written) != 0)
        return Failed(CopyFailure::WriteFailed, errno);

    if (!temporary.Name(error))
        return Failed(CopyFailure::DestinationNotCreated, error);
    // The destination must still be the file that was compared: a link or
    // another file put there meanwhile is not replaced.
    struct stat now {};
    const bool stillThere = ::fstatat(dirFd, target, &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && (!stillThere || !SameFile(now, dst)))
        return Failed(CopyFailure::ReplaceFailed, stillThere ? EEXIST : ENOENT);

    PlannedCopy planned;
    planned.replacing = exists;
    planned.written = IdentityFrom(written);
    if (exists)
        planned.replaced = IdentityFrom(dst);
    return PutInPlace(temporary, destinationFolder, destinationName, planned,
                      exists ? replaced : ReplacedFiles::Delete, noteFirst);
}

} // namespace mirvex::platform
