/*
 * Mounts a tmpfs in the constructor and detaches it in the destructor; a failed mount is recorded
 * as a reason instead of thrown.
 */
#include "tmpfs_mount.h"

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace mirvex::test {

TmpfsMount::TmpfsMount(const std::string& folder, const std::string& size) : folder_(folder) {
    if (::geteuid() != 0) {
        whyNot_ = "mounting a second file system (tmpfs) needs the superuser";
        return;
    }
    const std::string options = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        whyNot_ = std::string("tmpfs could not be mounted here: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

TmpfsMount::~TmpfsMount() {
    // Undoes only a mount made here; MNT_DETACH succeeds even while files in it are open.
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

} // namespace mirvex::test
