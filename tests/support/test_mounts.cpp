/*
 * Makes a mount in a shared base, TestMount, whose destructor detaches it if it was made. The
 * derived constructors supply the words for whyNot_ and the arguments of the mount call.
 */
#include "test_mounts.h"

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace mirvex::test {

TestMount::TestMount(const std::string& at, const std::string& what, const std::string& source,
                     const char* type, unsigned long flags, const std::string& options)
    : at_(at) {
    if (::geteuid() != 0) {
        whyNot_ = what + " needs the superuser";
        return;
    }
    // Empty options are passed as a null pointer, which is what BindMount relies on.
    if (::mount(source.c_str(), at.c_str(), type, flags,
                options.empty() ? nullptr : options.c_str()) != 0) {
        whyNot_ = what + " could not be made here: " + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

TestMount::~TestMount() {
    if (mounted_)
        ::umount2(at_.c_str(), MNT_DETACH);
}

TmpfsMount::TmpfsMount(const std::string& folder, const std::string& size)
    : TestMount(folder, "a second file system (tmpfs)", "tmpfs", "tmpfs", 0,
                "size=" + size + ",mode=0755") {}

// The order turns round here: the base takes the place first, and `folder` becomes the source.
BindMount::BindMount(const std::string& folder, const std::string& at)
    : TestMount(at, "a bind mount", folder, nullptr, MS_BIND, "") {}

} // namespace mirvex::test
