#pragma once

#include <string>

namespace mirvex {

// Where the folder part of a path ends: one past its last separator, or 0
// when the path has none. On POSIX the only separator is '/'.
std::size_t FolderPartLength(const std::string& path);

// The text up to and including the last separator; empty when there is none.
std::string FolderPart(const std::string& path);

// The folder that a path names in a folder run: the path itself, with a
// separator added when it has none at its end, when it names an existing
// folder (symbolic links followed: the user named it); any other path names
// the folder of its folder part.
std::string FolderNamedBy(const std::string& path);

// The text after the last separator; the whole path when there is none, and
// empty when the path ends in one.
std::string NamePart(const std::string& path);

} // namespace mirvex
