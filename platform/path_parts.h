#pragma once

#include "file_system.h"

#include <optional>
#include <string>

namespace mirvex {

// Where the folder part of a path ends: one past its last separator, or 0
// when the path has none, but never before the end of its root (a drive of
// its own, "C:", is folder part). Which characters separate, and which
// roots there are, is the system's rule (path_chars.h).
std::size_t FolderPartLength(const std::string& path);

// The text up to and including the last separator; empty when there is none.
std::string FolderPart(const std::string& path);

// The folder that a path means when a run is to walk folders, ending in a
// separator: a path that ends in a separator means that folder, even when
// it is missing (a new folder to fill); one that names an existing folder
// means that folder; one that names a regular file (the way a folder is
// picked by choosing a file in it) means the folder it lies in. Any other
// path means nothing: a typing mistake is never taken for the folder above
// it, nor is a link that leads nowhere (a disk not mounted, say), a pipe, a
// socket or a device. Where it means none, `named` says what the path
// names instead.
struct FolderMeaning {
    std::optional<std::string> folder;
    platform::PathTarget named = platform::PathTarget::Nothing;
};
FolderMeaning WhatFolderPathMeans(const std::string& path);
inline std::optional<std::string> FolderMeantBy(const std::string& path) {
    return WhatFolderPathMeans(path).folder;
}

// The separator, as a path that is meant as a folder ends in it.
std::string FolderSeparator();

// The path with every separator written as the system's own: the same path
// to the system, shown one way ("Z:/文档/" is "Z:\文档\" on Windows).
std::string WithSystemSeparators(const std::string& path);

// The text after the last separator; the whole path when there is none, and
// empty when the path ends in one.
std::string NamePart(const std::string& path);

// The path without the separators that close it, but never shorter than
// its root ("/" stays "/"): the path of the folder itself, whose last name
// is NamePart.
std::string WithoutClosingSeparators(const std::string& path);

// The folder part of the sub-folder `name` of `folder`: its path and a
// separator.
std::string SubfolderPath(const std::string& folder, const std::string& name);

// The same for a folder's full path without a closing separator, as the
// system resolves it ("/" for the root).
std::string JoinFullPath(const std::string& folder, const std::string& name);

// Whether the full path `path` is `folder` or lies below it; a sibling
// whose name merely starts with the folder's does not.
bool IsSameOrInside(const std::string& path, const std::string& folder);

} // namespace mirvex
