/*
 * Mounts a tmpfs for as long as the object lives and unmounts it only if mounting succeeded.
 */
#include "tmpfs_mount.h"

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace mirvex::test {

TmpfsMount::TmpfsMount(const std::string& folder) : folder_(folder) {
    if (::geteuid() != 0) {
        whyNot_ = "mounting a second file system (tmpfs) needs the superuser";
        return;
    }
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8m,mode=0755") != 0) {
        whyNot_ = std::string("tmpfs could not be mounted here: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

TmpfsMount::~TmpfsMount() {
    // MNT_DETACH takes the mount out of the tree even while something there is still open.
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

} // namespace mirvex::test
