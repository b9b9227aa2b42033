#include "own_files.h"

#include "fd.h"

#include <fcntl.h>
#include <unistd.h>

namespace mirvex::platform {

Ownership OwnershipOf(const struct stat& st) {
    if (st.st_uid != ::geteuid())
        return Ownership::NotOwned;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Ownership::OpenToOthers;
    return Ownership::Own;
}

Ownership MakeOwnTrashFolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return Ownership::NotOwned;
    constexpr mode_t kOthers = S_IRWXG | S_IRWXO;
    if ((st.st_mode & kOthers) == 0)
        return Ownership::Own;
    // A path handle cannot change modes: the folder is opened again through
    // it, which follows nothing.
    Fd folder(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A FAT-like file system either ignores the change or refuses it as not
    // permitted, the folder being ours.
    const bool asked =
        folder.Valid() &&
        (::fchmod(folder.Get(), st.st_mode & ~kOthers & 07777) == 0 || errno == EPERM);
    struct stat after {};
    if (!asked || ::fstat(fd, &after) != 0)
        return Ownership::OpenToOthers;
    if ((after.st_mode & kOthers) == 0)
        return Ownership::Own;
    // The mode stayed as it was although the folder is ours: the file system
    // holds no modes.
    return after.st_mode == st.st_mode ? Ownership::Own : Ownership::OpenToOthers;
}

} // namespace mirvex::platform
