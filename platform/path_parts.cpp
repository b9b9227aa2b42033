/*
 * Takes paths apart and joins them as text, with no state shared between calls. FolderPartLength
 * makes the one scan for separators, and FolderPart, NamePart, WithoutClosingSeparators and
 * WhatFolderPathMeans all rely on its result, so they agree on where the last name begins.
 * WhatFolderPathMeans also asks what a path names, but only when its text does not settle that.
 */
#include "path_parts.h"

#include "file_system.h"
#include "path_chars.h"

namespace mirvex {

std::size_t FolderPartLength(const std::string& path) {
    // A root is folder part even where no separator closes it ("C:").
    std::size_t end = platform::PathRootLength(path);
    // Scans forward, as a character's length is known from its start; the last separator wins:
    // "a/b/c" gives 2, then 4.
    for (std::size_t i = 0; i < path.size();) {
        const platform::PathChar c = platform::PathCharAt(path, i);
        i += c.length;
        if (c.separator)
            end = i;
    }
    return end;
}

std::string FolderPart(const std::string& path) {
    return path.substr(0, FolderPartLength(path));
}

FolderMeaning WhatFolderPathMeans(const std::string& path) {
    const std::size_t folderPart = FolderPartLength(path);
    // Returned without a look at the disk, so the folder may be missing. An empty path would pass
    // the length test too (0 == 0), hence the first check.
    if (!path.empty() && folderPart == path.size())
        return {path, platform::PathTarget::Folder};
    const platform::PathTarget named = platform::WhatPathNames(path);
    switch (named) {
    case platform::PathTarget::Folder:
        // The path cannot end in a separator here, so exactly one is added.
        return {path + platform::PathSeparator(), named};
    case platform::PathTarget::File:
        // A file named without a folder lies in the current one.
        return {folderPart == 0 ? "." + FolderSeparator() : path.substr(0, folderPart), named};
    case platform::PathTarget::Nothing:
    case platform::PathTarget::LinkToNothing:
    case platform::PathTarget::Pipe:
    case platform::PathTarget::Socket:
    case platform::PathTarget::Device:
        break;
    }
    return {std::nullopt, named};
}

std::string FolderSeparator() {
    return std::string(1, platform::PathSeparator());
}

std::string WithSystemSeparators(const std::string& path) {
    std::string shown;
    shown.reserve(path.size());
    for (std::size_t i = 0; i < path.size();) {
        const platform::PathChar c = platform::PathCharAt(path, i);
        if (c.separator)
            shown.push_back(platform::PathSeparator());
        else
            shown.append(path, i, c.length);
        i += c.length;
    }
    return shown;
}

// Complements FolderPart: the two joined give the path back.
std::string NamePart(const std::string& path) {
    return path.substr(FolderPartLength(path));
}

std::string WithoutClosingSeparators(const std::string& path) {
    const std::size_t root = platform::PathRootLength(path);
    std::size_t end = path.size();
    // "/a//" shrinks to "/a/", then to "/a", whose folder part is 1, not 2.
    while (end > root && FolderPartLength(path.substr(0, end)) == end)
        --end;
    return path.substr(0, end);
}

// Needs `folder` to be empty or to end in a separator already; JoinFullPath adds one itself.
std::string SubfolderPath(const std::string& folder, const std::string& name) {
    return folder + name + platform::PathSeparator();
}

std::string JoinFullPath(const std::string& folder, const std::string& name) {
    return platform::IsRootFolder(folder) ? folder + name
                                          : folder + platform::PathSeparator() + name;
}

bool IsSameOrInside(const std::string& path, const std::string& folder) {
    if (path == folder)
        return true;
    // The longer size guarantees a byte behind the prefix to test: "/ab" starts with "/a", but its
    // byte 2 is no separator.
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // A root ends in its separator already; there may be more than one
    // root (drives), and a full path lies below the one it starts with.
    return platform::IsRootFolder(folder) || platform::PathCharAt(path, folder.size()).separator;
}

} // namespace mirvex
