// On Windows both '\' and '/' separate folders and '\' is the one added.
// A path starts at one of these roots:
//   C:\ or C:/            the root of a drive;
//   C:                    the current folder of a drive (C:name lies in it);
//   \                     the root of the current drive;
//   \\server\share\       a shared folder;
//   \\?\C:\, \\?\UNC\server\share\, \\?\Volume{...}\ (and \\.\ alike):
//                         the same, without the system's rewriting of names.
// Every byte of a character beyond ASCII is 0x80 or more in UTF-8, so a
// byte at a time can never be mistaken for a separator.

#include "path_chars.h"

namespace mirvex::platform {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// A root and whether it is whole: a drive or share with the separator that
// closes it.
struct Root {
    std::size_t length = 0;
    bool whole = false;
};

class RootReader {
public:
    explicit RootReader(const std::string& path) : path_(path) {}

    Root Read() const {
        if (SeparatorAt(0) && SeparatorAt(1)) {
            if ((CharAt(2) == '?' || CharAt(2) == '.') && SeparatorAt(3)) {
                if (IsUncWord(4))
                    return Components(8, 2); // \\?\UNC\server\share\ ...
                return Components(4, 1);     // \\?\C:\, \\?\Volume{...}\ ...
            }
            return Components(2, 2); // \\server\share\ ...
        }
        if (IsDriveAt(0))
            return SeparatorAt(2) ? Root{3, true} : Root{2, false};
        if (SeparatorAt(0))
            return {1, false};
        return {};
    }

private:
    char CharAt(std::size_t at) const { return at < path_.size() ? path_[at] : '\0'; }
    bool SeparatorAt(std::size_t at) const { return IsSeparator(CharAt(at)); }

    bool IsDriveAt(std::size_t at) const {
        const char letter = CharAt(at);
        return ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) &&
               CharAt(at + 1) == ':';
    }

    bool IsUncWord(std::size_t at) const {
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        return upper(CharAt(at)) == 'U' && upper(CharAt(at + 1)) == 'N' &&
               upper(CharAt(at + 2)) == 'C' && SeparatorAt(at + 3);
    }

    // The root through `count` names from `from`, each closed by a
    // separator; a name that is not closed (or is empty) is no part of it.
    Root Components(std::size_t from, int count) const {
        std::size_t at = from;
        for (int i = 0; i < count; ++i) {
            std::size_t end = at;
            while (end < path_.size() && !IsSeparator(path_[end]))
                ++end;
            if (end == at || end == path_.size())
                return {at, false};
            at = end + 1;
        }
        return {at, true};
    }

    const std::string& path_;
};

} // namespace

PathChar PathCharAt(const std::string& path, std::size_t at) {
    return {1, IsSeparator(path[at])};
}

char PathSeparator() {
    return '\\';
}

std::size_t PathRootLength(const std::string& path) {
    return RootReader(path).Read().length;
}

bool IsRootFolder(const std::string& fullPath) {
    const Root root = RootReader(fullPath).Read();
    return root.whole && root.length == fullPath.size();
}

} // namespace mirvex::platform
