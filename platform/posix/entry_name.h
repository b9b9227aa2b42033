#pragma once

// For the POSIX sources only: a name of an entry in a held folder, as
// opposed to a path. The system would walk a path with a '/' through
// whatever folders, and symbolic links, it names, out of the held folder.

#include <string>

namespace mirvex::platform {

inline bool IsEntryName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos;
}

} // namespace mirvex::platform
