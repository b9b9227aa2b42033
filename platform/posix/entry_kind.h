#pragma once

// For the POSIX sources only: what an entry is, from its own status (a
// link looked at, not followed).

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

} // namespace mirvex::platform
