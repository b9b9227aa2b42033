#include "dialog_start.h"

#include "file_system.h"
#include "path_chars.h"
#include "path_parts.h"

#include <vector>

namespace mirvex::frontend {

namespace {

struct SplitPath {
    std::string root;
    std::vector<std::string> names;
};

// A path's root and its names, with "." and empty names dropped and each
// ".." taking the name before it away (never the root).
SplitPath Split(const std::string& path) {
    SplitPath split;
    const std::size_t rootLength = platform::PathRootLength(path);
    split.root = path.substr(0, rootLength);
    std::string name;
    auto endName = [&split, &name] {
        if (name == "..") {
            if (!split.names.empty())
                split.names.pop_back();
        } else if (!name.empty() && name != ".") {
            split.names.push_back(name);
        }
        name.clear();
    };
    for (std::size_t at = rootLength; at < path.size();) {
        const platform::PathChar c = platform::PathCharAt(path, at);
        if (c.separator)
            endName();
        else
            name.append(path, at, c.length);
        at += c.length;
    }
    endName();
    return split;
}

std::string Joined(const SplitPath& split, std::size_t count) {
    std::string path = split.root;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            path += platform::PathSeparator();
        path += split.names[i];
    }
    return path;
}

// The folder that holds `clean` (a path as CleanAbsolutePath gives it); a
// root holds itself.
std::string ParentOf(const std::string& clean) {
    const SplitPath split = Split(clean);
    return Joined(split, split.names.empty() ? 0 : split.names.size() - 1);
}

std::string LastNameOf(const std::string& clean) {
    const SplitPath split = Split(clean);
    return split.names.empty() ? std::string() : split.names.back();
}

// `folder` itself when it exists, otherwise the nearest existing folder
// above it (the root at worst).
std::string NearestExistingFolder(std::string folder) {
    while (!platform::IsFolder(folder)) {
        std::string above = ParentOf(folder);
        if (above == folder)
            break;
        folder = std::move(above);
    }
    return folder;
}

} // namespace

std::string CleanAbsolutePath(const std::string& path) {
    const SplitPath split = Split(platform::AbsolutePath(path.empty() ? "." : path));
    return Joined(split, split.names.size());
}

DialogStart FileDialogStart(const std::string& path) {
    const std::string absolute = CleanAbsolutePath(path);
    if (platform::IsFolder(absolute))
        return {absolute, {}};
    const std::string folder = ParentOf(absolute);
    // A path ending in a separator names a folder: there is no file name
    // to offer.
    const bool namesAFolder = !path.empty() && NamePart(path).empty();
    if (namesAFolder || !platform::IsFolder(folder))
        return {NearestExistingFolder(folder), {}};
    return {folder, LastNameOf(absolute)};
}

std::string FolderDialogStart(const std::string& path) {
    return NearestExistingFolder(CleanAbsolutePath(path));
}

std::string FolderBeside(const std::string& path) {
    if (path.empty())
        return CleanAbsolutePath(path);
    return NearestExistingFolder(ParentOf(CleanAbsolutePath(path)));
}

} // namespace mirvex::frontend
