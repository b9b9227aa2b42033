#pragma once

#include "date_time.h"
#include "file_system.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mirvex {

// A file as the engine names it: a name in a folder held open. Reports show
// the file's full path, which the caller keeps. `known`, when given, is
// what a look-up of the file found a moment ago (the walk's look-ahead),
// taken in place of looking again; `current` says it is still how the file
// stands, as far as the system has told of changes since.
struct FileRef {
    const platform::FolderHandle& folder;
    const std::string& name;
    const platform::FileLookup* known = nullptr;
    bool current = false;
};

// A file named by a path alone: its folder (links on the way followed, as
// the user named it) held open, and its name there.
struct NamedFile {
    explicit NamedFile(const std::string& path);
    FileRef Ref() const { return FileRef{folder, name}; }
    std::string path;
    platform::FolderHandle folder;
    std::string name;
};

using FileState = platform::FileLookup::State;

// What the engine learns of a file: its size in bytes, -1 when it does not
// open for reading, and, when an offset of local time from UTC is given, its
// last-write time as a local date value (LocalFileDate). The caller looks
// the offset up once for all the files it compares (a folder walk when it
// starts) and dates every one with it, so that the order of two times never
// flips across a daylight-saving change.
// A symbolic link does not open: it is never followed.
struct FileFacts {
    FileState state = FileState::Missing;
    std::int64_t size = -1;
    std::optional<TDateTime> date;
};
FileFacts FileFactsOf(const FileRef& file, std::optional<std::int64_t> utcOffsetSeconds);

// The local date value of a UTC last-write time: turned into local time
// with the given offset (the one in force now, not at the file's date), the
// seconds rounded down to an even number (files from FAT volumes then
// compare equal with their copies elsewhere).
TDateTime LocalFileDate(std::int64_t utcSeconds, std::int64_t utcOffsetSeconds);

using CopyOutcome = platform::CopyOutcome;
using CopyFailure = platform::CopyFailure;

using ReplacedFiles = platform::ReplacedFiles;

// Makes the destination a copy of the source, content and last-write time;
// says whether that took place. On failure the destination is untouched. A
// destination replaced goes to the trash, or is deleted, as `replaced` says.
// `noteFirst`, when given, is told of the change before it is made (see
// platform::CopyReplacing).
CopyOutcome CopyFileContent(const FileRef& destination, const FileRef& source,
                            ReplacedFiles replaced = ReplacedFiles::Trash,
                            const platform::NoteFirst& noteFirst = {});

} // namespace mirvex
