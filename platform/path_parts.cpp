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

PathChar CharAt(const std::string& path, std::size_t at) {
    return {1, path[at] == '/'};
}

// The separator added behind a folder's path.
constexpr char kSeparator = '/';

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

std::string FolderNamedBy(const std::string& path) {
    const std::size_t folderPart = FolderPartLength(path);
    if (folderPart == path.size() || !platform::IsFolder(path))
        return path.substr(0, folderPart);
    return path + kSeparator;
}

std::string NamePart(const std::string& path) {
    return path.substr(FolderPartLength(path));
}

} // namespace mirvex
