#pragma once

#include "run_pass.h"

#include <string>

namespace mirvex {

class RunHost;

// Walks folder1 against folder2, each a folder's path ending in its
// separator as FolderMeantBy gives it (path_parts.h; of any other path, the
// folder part is taken): writes a header block, then for every entry
// of folder 1 an entry line; compares each file with its namesake in folder
// 2 and walks each sub-folder (when sub-folders are included), creating its
// namesake in folder 2 first (when that is on), with the sub-folder's
// permission bits less the umask. After every entry it yields to the host
// and ends if Stop was requested.
//
// Folder 2 itself, when it is missing, is made first like any sub-folder
// (with the usual permission bits), but only where its parent stands: when it cannot be made, that
// is said once and nothing is walked.
//
// `pass` tells which of the run's sides folder 1 is (run_pass.h): in a
// backup that goes one way nothing is ever written or created on path 1's
// side.
//
// A sub-folder is not walked when it is a folder already being walked (a
// link back up the tree) or when it is, or lies inside, folder 2's tree: a
// run never walks into its own copies. A path that names no folder at all
// (an empty folder part) on either side ends the walk after the header
// block.
void CompareFolder(RunHost& host, const std::string& folder1, const std::string& folder2,
                   Pass pass = Pass::First);

} // namespace mirvex
