#pragma once

// The system's rules for the characters of a path: which separate folders,
// and how long each is. Everything else about paths (path_parts.h) is built
// on these.

#include <cstddef>
#include <string>

namespace mirvex::platform {

// The character that starts at byte `at` of `path`: its length in bytes
// (so that no byte inside a character is taken for a separator) and whether
// it separates folders.
struct PathChar {
    std::size_t length = 1;
    bool separator = false;
};
PathChar PathCharAt(const std::string& path, std::size_t at);

// The separator added behind a folder's path.
char PathSeparator();

// Whether a full path, as the system resolves it, is the root of all
// folders, which alone ends in a separator.
bool IsRootFolder(const std::string& fullPath);

} // namespace mirvex::platform
