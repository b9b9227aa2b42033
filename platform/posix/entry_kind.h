#pragma once

// For the POSIX sources only: what an entry is, and which file it is, from
// its own status (a link looked at, not followed).

#include "file_system.h"

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace mirvex::platform {

inline ListedEntry::Kind KindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return ListedEntry::Kind::Folder;
    if (S_ISREG(st.st_mode))
        return ListedEntry::Kind::File;
    if (S_ISLNK(st.st_mode))
        return ListedEntry::Kind::Link;
    return ListedEntry::Kind::Other;
}

// A file's key: its device and its inode number.
inline FileKey KeyOf(const struct stat& st) {
    return FileKey{
        {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), 0}};
}

// A file's size and last-write time.
inline SizeAndTime SizeAndTimeOf(const struct stat& st) {
    return SizeAndTime{static_cast<std::int64_t>(st.st_size),
                       static_cast<std::int64_t>(st.st_mtim.tv_sec),
                       static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
}

inline FileIdentity IdentityFrom(const struct stat& st) {
    return FileIdentity{SizeAndTimeOf(st), KeyOf(st), static_cast<std::uint32_t>(st.st_uid)};
}

// The birth time of the entry `name` of the folder `dirFd` (of what `dirFd`
// holds itself when `name` is empty), never following a link, where the
// file system keeps one and the entry is still the file `st` tells of.
inline std::optional<BirthTime> BirthTimeAt(int dirFd, const char* name, const struct stat& st) {
#ifdef STATX_BTIME
    struct statx sx {};
    const int flags =
        AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT | (*name != '\0' ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_INO | STATX_BTIME, &sx) != 0 ||
        (sx.stx_mask & STATX_BTIME) == 0 || sx.stx_ino != st.st_ino ||
        makedev(sx.stx_dev_major, sx.stx_dev_minor) != st.st_dev)
        return std::nullopt;
    return BirthTime{static_cast<std::int64_t>(sx.stx_btime.tv_sec),
                     static_cast<std::int32_t>(sx.stx_btime.tv_nsec)};
#else
    (void)dirFd, (void)name, (void)st;
    return std::nullopt;
#endif
}

// The identity of the file `st` tells of, found as `name` in `dirFd`, with
// its birth time.
inline FileIdentity IdentityFrom(const struct stat& st, int dirFd, const char* name) {
    FileIdentity identity = IdentityFrom(st);
    identity.born = BirthTimeAt(dirFd, name, st);
    return identity;
}

} // namespace mirvex::platform
