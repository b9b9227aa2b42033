#pragma once

// Shortcuts the tests take to a file named by its path, where the program
// itself works through held folders: each opens the file's folder as the
// program opens a folder the user named, and then makes the very calls the
// program makes there.

#include "date_time.h"
#include "file_facts.h"
#include "file_system.h"
#include "trash.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mirvex::test {

// What a run learns of the file at `path`: its size (-1 when it does not
// open for reading), and its date with the offset from UTC in force now.
std::int64_t FileSizeOf(const std::string& path);
std::optional<TDateTime> FileDateOf(const std::string& path);

// A run's copy of the file `source` over `destination`.
CopyOutcome CopyFileContent(const std::string& destination, const std::string& source,
                            ReplacedFiles replaced = ReplacedFiles::Trash);

// Writes `content` as the whole of the file at `path`, through a
// platform::ReplacingFile.
platform::WriteOutcome WriteWholeFile(const std::string& path, const std::string& content);

// Moves the file `name` of `folder` into the trash for good, through a
// platform::TrashPlace, and gives where it went in `trashedPath`.
platform::TrashOutcome MoveToTrash(const platform::FolderHandle& folder, const std::string& name,
                                   std::string& trashedPath);

} // namespace mirvex::test
