#pragma once

// For the POSIX sources only: the ownership rules on status records and
// descriptors.

#include "ownership.h"

#include <sys/stat.h>

namespace mirvex::platform {

// Own when `st` belongs to the effective user and neither its group nor
// other users may write it.
Ownership OwnershipOf(const struct stat& st);

// The same for a trash folder, held by `fd`: one of the user's that others
// may read or write is closed to them first (mode 0700). Where the file
// system cannot hold modes (FAT-like file systems, where every folder shows
// the same mode whatever is asked), an open mode is no refusal: the
// desktops accept such a trash too.
Ownership MakeOwnTrashFolder(int fd);

} // namespace mirvex::platform
