// On POSIX systems each byte of a path stands alone, '/' is the only
// separator, and "/" is the root.

#include "path_chars.h"

namespace mirvex::platform {

PathChar PathCharAt(const std::string& path, std::size_t at) {
    return {1, path[at] == '/'};
}

char PathSeparator() {
    return '/';
}

std::size_t PathRootLength(const std::string& path) {
    return !path.empty() && path[0] == '/' ? 1 : 0;
}

bool IsRootFolder(const std::string& fullPath) {
    return fullPath == "/";
}

} // namespace mirvex::platform
