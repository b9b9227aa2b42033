#pragma once

// For the POSIX sources only: what an entry is, and which file it is, from
// its own status (a link looked at, not followed).

#include "file_system.h"

#include <sys/stat.h>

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

} // namespace mirvex::platform
