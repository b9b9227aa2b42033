#include "path_parts.h"

#include "file_system.h"

namespace mirvex {

namespace {

// The character that starts at byte `at`: its length in bytes and whether it
// separates folders. Every rule about separators lives here. On POSIX each
// byte stands alone and '/' is the separator; a Windows build would also
// take '\\' and ':' and give a double-byte character a length of 2, so that
// its second byte is never taken for a separator.
struct PathChar {
    std::size_t length;
    bool separator;
};

// The separator, also the one added behind a folder's path.
constexpr char kSeparator = '/';

PathChar CharAt(const std::string& path, std::size_t at) {
    return {1, path[at] == kSeparator};
}

} // namespace

std::size_t FolderPartLength(const std::string& path) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < path.size();) {
        const PathChar c = CharAt(path, i);
        i += c.length;
        if (c.separator)
            end = i;
    }
    return end;
}

std::string FolderPart(const std::string& path) {
    return path.substr(0, FolderPartLength(path));
}

std::optional<std::string> FolderMeantBy(const std::string& path) {
    const std::size_t folderPart = FolderPartLength(path);
    if (!path.empty() && folderPart == path.size())
        return path;
    switch (platform::WhatPathNames(path)) {
    case platform::PathTarget::Folder:
        return path + kSeparator;
    case platform::PathTarget::NotAFolder:
        // A file named without a folder lies in the current one.
        return folderPart == 0 ? std::string(".") + kSeparator : path.substr(0, folderPart);
    case platform::PathTarget::Nothing:
        break;
    }
    return std::nullopt;
}

std::string FolderSeparator() {
    return std::string(1, kSeparator);
}

std::string NamePart(const std::string& path) {
    return path.substr(FolderPartLength(path));
}

std::string ChildPath(const std::string& folder, const std::string& name) {
    return folder + name;
}

std::string SubfolderPath(const std::string& folder, const std::string& name) {
    return folder + name + kSeparator;
}

std::string JoinFullPath(const std::string& folder, const std::string& name) {
    const bool isRoot = folder.size() == 1 && folder[0] == kSeparator;
    return isRoot ? folder + name : folder + kSeparator + name;
}

bool IsSameOrInside(const std::string& path, const std::string& folder) {
    if (path == folder || (folder.size() == 1 && folder[0] == kSeparator))
        return true;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == kSeparator;
}

} // namespace mirvex
