/*
 * Binds the folder when constructed and detaches it when destroyed, where mounted_ records whether
 * there is a mount to undo.
 */
#include "bind_mount.h"

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace mirvex::test {

BindMount::BindMount(const std::string& folder, const std::string& at) : at_(at) {
    if (::geteuid() != 0) {
        whyNot_ = "a bind mount needs the superuser";
        return;
    }
    if (::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        whyNot_ = std::string("the folder could not be bound here: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

BindMount::~BindMount() {
    // An attempt that failed must not unmount something else that already lies at at_.
    if (mounted_)
        ::umount2(at_.c_str(), MNT_DETACH);
}

} // namespace mirvex::test
