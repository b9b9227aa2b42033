/*
 * Tells mounts apart by device number plus, where statx gives one, mount id, and finds a mount's
 * top by comparing a folder's key with its parent's.
 */
#include "mounts.h"
#include "file_calls.h"

#include "fd.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace mirvex::platform {

std::optional<MountKey> MountAt(int dirFd, const char* name, int flags) {
#ifdef STATX_MNT_ID
    struct statx sx {};
    if (::statx(dirFd, name, flags, STATX_MNT_ID, &sx) == 0) {
        MountKey key;
        key.device = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
        key.hasMountId = (sx.stx_mask & STATX_MNT_ID) != 0;
        key.mountId = sx.stx_mnt_id;
        return key;
    }
    // Only a missing statx call leads on to fstatat; another error, such as ENOENT, ends the
    // lookup.
    if (errno != ENOSYS)
        return std::nullopt;
#endif
    struct stat st {};
    if (::fstatat(dirFd, name, &st, flags) != 0)
        return std::nullopt;
    // Without an id, keys compare by device alone, so a bind mount within one device goes
    // unnoticed.
    return MountKey{static_cast<std::uint64_t>(st.st_dev), 0, false};
}

bool IsMountTop(int fd) {
    Fd parent(::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat here {};
    struct stat up {};
    if (!parent.Valid() || ::fstat(fd, &here) != 0 || ::fstat(parent.Get(), &up) != 0)
        return false;
    if (SameFile(here, up))
        return true; // the root
    const auto mount = MountAt(fd, "", AT_EMPTY_PATH);
    const auto above = MountAt(parent.Get(), "", AT_EMPTY_PATH);
    // Device 5 with ids 20 and 31 gives true; a failed lookup gives false.
    return mount && above && !(*mount == *above);
}

} // namespace mirvex::platform
