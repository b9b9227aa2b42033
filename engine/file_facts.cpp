#include "file_facts.h"

namespace mirvex {

namespace {

std::optional<platform::ReadableFileFacts> Measure(const FileRef& file) {
    if (file.folder != nullptr && file.folder->Valid() && file.name != nullptr)
        return platform::MeasureReadableFile(*file.folder, *file.name);
    return platform::MeasureReadableFile(file.path);
}

} // namespace

TDateTime LocalFileDate(std::int64_t utcSeconds, std::int64_t utcOffsetSeconds) {
    std::int64_t local = utcSeconds + utcOffsetSeconds;
    local -= ((local % 2) + 2) % 2; // down to an even second, also before 1970
    return DateTimeFromLocalSeconds(local);
}

FileFacts FileFactsOf(const FileRef& file) {
    const auto facts = Measure(file);
    if (!facts)
        return {};
    return {facts->size, LocalFileDate(facts->lastWriteSeconds, platform::LocalUtcOffsetNow())};
}

std::int64_t FileSizeOf(const FileRef& file) {
    const auto facts = Measure(file);
    return facts ? facts->size : -1;
}

std::int64_t FileSizeOf(const std::string& path) {
    return FileSizeOf(FileRef{path});
}

std::optional<TDateTime> FileDateOf(const std::string& path) {
    return FileFactsOf(FileRef{path}).date;
}

CopyOutcome CopyFileContent(const std::string& destination, const std::string& source) {
    return platform::CopyReplacing(destination, source);
}

} // namespace mirvex
