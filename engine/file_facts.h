#pragma once

#include "date_time.h"
#include "file_system.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mirvex {

// A file as the engine names it: by its full path, and, where the caller
// holds its folder open, by that folder and the name in it too, which is
// the cheaper way to look it up. The path is what reports show.
struct FileRef {
    const std::string& path;
    const platform::FolderHandle* folder = nullptr; // used when valid
    const std::string* name = nullptr;              // the name in `folder`
};

// A file's size in bytes; -1 when the file does not open for reading.
std::int64_t FileSizeOf(const std::string& path);
std::int64_t FileSizeOf(const FileRef& file);

// A file's last-write time as a local date value: turned into local time
// with the offset in force now (one offset for every file, so the order of
// two times never flips across a daylight-saving change), the seconds
// rounded down to an even number (files from FAT volumes then compare equal
// with their copies elsewhere). Nothing when the file does not open.
std::optional<TDateTime> FileDateOf(const std::string& path);

// Size and date from one look-up of the file, for a comparison that needs
// both. -1 and no date when the file does not open for reading.
struct FileFacts {
    std::int64_t size = -1;
    std::optional<TDateTime> date;
};
FileFacts FileFactsOf(const FileRef& file);

// The local date value of a UTC last-write time, as FileDateOf gives it.
TDateTime LocalFileDate(std::int64_t utcSeconds, std::int64_t utcOffsetSeconds);

using CopyOutcome = platform::CopyOutcome;
using CopyFailure = platform::CopyFailure;

// Makes the destination a copy of the source, content and last-write time;
// says whether that took place. On failure the destination is untouched.
CopyOutcome CopyFileContent(const std::string& destination, const std::string& source);

} // namespace mirvex
