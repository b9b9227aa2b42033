#pragma once

// The system's rules for the characters of a path: which separate folders,
// how long each is, and where a path's root ends. Everything else about
// paths (path_parts.h) is built on these.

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

// How many bytes at the start of `path` name where it starts rather than a
// folder or file in it: its root with the separator that closes it ("/"), a
// drive of its own where the system has drives ("C:", "C:\"), a share
// ("\\server\share\"). 0 for a path that starts in the current folder. Of a
// root that is not complete yet, only its complete parts count (of
// "\\server\share", "\\server\"), so that the last of them is a name.
std::size_t PathRootLength(const std::string& path);

// Whether a full path, as the system resolves it, is the root of all its
// folders, which alone ends in a separator (a complete root and nothing
// more).
bool IsRootFolder(const std::string& fullPath);

} // namespace mirvex::platform
