#pragma once

// For the Windows sources only: a name of an entry in a held folder, as
// opposed to a path. Both '\' and '/' separate folders on Windows, and ':'
// would name a stream of a file rather than a file.

#include <string>

namespace mirvex::platform {

inline bool IsEntryName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string::npos;
}

} // namespace mirvex::platform
