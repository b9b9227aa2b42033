/*
 * Writes, flushes and renames on raw descriptors, which stay owned by the caller. A flush of a
 * folder or whole file system opens a short-lived descriptor for reading where the held one may
 * not serve, and Fd closes it. Results come back as return values, with the reason in errno or,
 * for WriteAll, in `error`.
 */
#include "file_calls.h"

#include "fd.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace mirvex::platform {

bool WriteAll(int fd, const char* data, std::size_t length, int& error) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Earlier rounds may already have written part of the buffer, and it stays in the
            // file.
            error = errno;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncFile(int fd) {
    return RetryOnInterrupt([fd] { return ::fdatasync(fd); }) == 0;
}

void SyncFolder(int dirFd) {
    // A folder held by O_PATH takes no fsync: a descriptor for reading does.
    const Fd folder(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid())
        (void)RetryOnInterrupt([&folder] { return ::fsync(folder.Get()); });
}

bool FlushesAsWhole(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    // The cast keeps a magic number with its top bit set from comparing as negative where f_type
    // is a signed 32-bit type.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

bool CopyFlushesAsWhole(int dirFd, bool keepsReplaced) {
    return keepsReplaced && FlushesAsWhole(dirFd);
}

bool SyncFileSystem(int fd) {
    if (::syncfs(fd) == 0)
        return true;
    // Any other error is a failed flush, and trying again could hide it.
    if (errno != EBADF)
        return false;
    // A handle that only names (O_PATH) takes no syncfs: one for reading does.
    const Fd readable(
        RetryOnInterrupt([fd] { return ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    return readable.Valid() && ::syncfs(readable.Get()) == 0;
}

std::string ShortenedName(const std::string& name, std::size_t length) {
    if (name.size() <= length)
        return name;
    std::size_t end = length;
    // name[end] is the first byte left out: for the bytes 61 C3 A9 and length 2, A9 continues a
    // character, so end drops to 1 and only 61 stays.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end; // name[end] continues a character: cut before that character
    return name.substr(0, end);
}

int RenameWithoutReplacing(int fromFd, const char* from, int toFd, const char* to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Only a missing flag or call leads to the two-step way; EEXIST, above all, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    struct stat st {};
    // Not following links makes even a dangling link at `to` count as taken.
    if (::fstatat(toFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromFd, from, toFd, to);
}

} // namespace mirvex::platform
