#pragma once

// For the POSIX sources only: which mount a name lies on.

#include <cstdint>
#include <optional>

namespace mirvex::platform {

// The mount a name lies on. Two names can be renamed or linked into each
// other only on the same mount, which the device number alone does not tell
// (a bind mount shares it).
struct MountKey {
    std::uint64_t device = 0;
    std::uint64_t mountId = 0;
    bool hasMountId = false;
    bool operator==(const MountKey& other) const {
        return device == other.device &&
               (!hasMountId || !other.hasMountId || mountId == other.mountId);
    }
};

std::optional<MountKey> MountAt(int dirFd, const char* name, int flags);

// Whether the folder held by `fd` is the top of its mount (or the root).
bool IsMountTop(int fd);

} // namespace mirvex::platform
