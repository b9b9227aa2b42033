#pragma once

// Folders reached without following any symbolic link, and the few things
// done to names inside them. Used where a path was noted earlier and the
// tree may have changed since: nothing here ever acts through a link.

#include "expected.h"
#include "file_system.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mirvex::platform {

// Opens the folder at `absolutePath` one level at a time from the root, so
// that a symbolic link anywhere on the way (the last level included) makes
// it fail. The handle is not valid when the path is not absolute, names a
// folder by "..", or a level is missing, is not a folder, is a link, or
// cannot be entered. Paths longer than the system takes in one call work
// too.
FolderHandle OpenFolderWithoutLinks(const std::string& absolutePath);

// The absolute path of a held folder as the system knows it now: without
// links, "." or "..", of any length. Nothing when the system cannot say.
std::optional<std::string> HeldFolderPath(const FolderHandle& folder);

// What stands under a name, the name itself looked at (a link is not
// followed).
struct EntryFacts {
    using Kind = ListedEntry::Kind;
    Kind kind = Kind::Other;
    FileIdentity identity;

    FolderId Folder() const { return identity.key; }
};

// Nothing when there is no entry of that name (or it cannot be looked at).
std::optional<EntryFacts> InspectEntry(const FolderHandle& folder, const std::string& name);

// Removes the folder `name` in `folder` if it is empty and is the folder
// `expected`.
enum class RemoveFolderFailure {
    NotEmpty,
    Gone,       // no entry of that name
    NotAFolder, // a file, a link or another folder stands there
    Failed,     // the system refused; see the words
};
Expected<Success, RemoveFolderFailure>
RemoveEmptyFolder(const FolderHandle& folder, const std::string& name, const FolderId& expected);

// Gives the sub-folder `from` of `folder`, when it is the folder
// `expected`, the name `to` in the same folder, never replacing anything
// that stands there (NameTaken).
enum class RenameFolderFailure {
    NameTaken,
    NotTheFolder, // gone, or another entry stands under `from`
    Failed,       // the system refused; see the words
};
Expected<Success, RenameFolderFailure> RenameFolderWithoutReplacing(const FolderHandle& folder,
                                                                    const std::string& from,
                                                                    const FolderId& expected,
                                                                    const std::string& to);

} // namespace mirvex::platform
