#pragma once

#include <string>

namespace mirvex::frontend {

// Where a file dialog opens: an existing folder, and the name to offer in
// its name box (empty for none).
struct DialogStart {
    std::string folder;
    std::string name;
};

// The paths below are taken as typed: a relative path from the program's
// working folder, and a path ending in a separator as the folder it names.
// A path that does not exist starts the dialog at its nearest existing
// folder above.

// For choosing a file at `path`: an existing file opens its folder with its
// name offered; an existing folder opens that folder; a file yet to be made
// in an existing folder opens that folder with its name offered.
DialogStart FileDialogStart(const std::string& path);

// For choosing a folder at `path`: an existing folder opens that very
// folder, so that it can be chosen at once even when it is empty; an
// existing file opens its folder.
std::string FolderDialogStart(const std::string& path);

// The folder holding what `path` names (its closing separator ignored), for
// a dialog that should open beside it rather than in it; the working folder
// when `path` is empty.
std::string FolderBeside(const std::string& path);

// `path` made absolute from the working folder and cleaned of "." and ".."
// by its text alone; no closing separator except for a root.
std::string CleanAbsolutePath(const std::string& path);

} // namespace mirvex::frontend
