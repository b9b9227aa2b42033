/*
 * Turns a path or an open folder and name into the state, size and local date that pairs are
 * compared by, and hands copies to the platform layer.
 */
#include "file_facts.h"

#include "path_parts.h"

namespace mirvex {

// Ref() gives out references to folder and name, so this object must outlive every FileRef taken
// from it.
NamedFile::NamedFile(const std::string& fullPath) : path(fullPath), name(NamePart(fullPath)) {
    const std::string folderPart = FolderPart(fullPath);
    // A bare name stands in the current folder.
    folder = platform::OpenNamedFolder(folderPart.empty() ? "." : folderPart);
}

TDateTime LocalFileDate(std::int64_t utcSeconds, std::int64_t utcOffsetSeconds) {
    std::int64_t local = utcSeconds + utcOffsetSeconds;
    // In C++ -3 % 2 is -1; adding 2 makes the remainder 1, so -3 becomes -4 rather than rounding
    // up to -2.
    local -= ((local % 2) + 2) % 2; // down to an even second, also before 1970
    return DateTimeFromLocalSeconds(local);
}

FileFacts FileFactsOf(const FileRef& file, std::optional<std::int64_t> utcOffsetSeconds) {
    const platform::FileLookup found =
        file.known != nullptr ? *file.known : platform::LookUpFile(file.folder, file.name);
    FileFacts facts;
    facts.state = found.state;
    // Size stays -1 and date empty, which CompareSizes and CompareDates rank below any readable
    // file.
    if (found.state != FileState::Readable)
        return facts;
    facts.size = found.size;
    if (utcOffsetSeconds)
        facts.date = LocalFileDate(found.lastWriteSeconds, *utcOffsetSeconds);
    return facts;
}

CopyOutcome CopyFileContent(const FileRef& destination, const FileRef& source,
                            ReplacedFiles replaced, const platform::NoteFirst& noteFirst) {
    return platform::CopyReplacing(destination.folder, destination.name, source.folder, source.name,
                                   replaced, noteFirst);
}

} // namespace mirvex
