#pragma once

// For the POSIX sources only.

#include <optional>
#include <string>

namespace mirvex::platform {

// The absolute path, as the system knows it now, of the folder held by the
// descriptor `fd`; nothing when it cannot say (or the folder is gone).
std::optional<std::string> RealPathOfFd(int fd);

} // namespace mirvex::platform
