#include "file_facts.h"

namespace mirvex {

TDateTime LocalFileDate(std::int64_t utcSeconds, std::int64_t utcOffsetSeconds) {
    std::int64_t local = utcSeconds + utcOffsetSeconds;
    local -= ((local % 2) + 2) % 2; // down to an even second, also before 1970
    return DateTimeFromLocalSeconds(local);
}

FileFacts FileFactsOf(const std::string& path) {
    const auto opened = platform::MeasureReadableFile(path);
    if (!opened)
        return {};
    return {opened->size, LocalFileDate(opened->lastWriteSeconds, platform::LocalUtcOffsetNow())};
}

std::int64_t FileSizeOf(const std::string& path) {
    const auto opened = platform::MeasureReadableFile(path);
    return opened ? opened->size : -1;
}

std::optional<TDateTime> FileDateOf(const std::string& path) {
    return FileFactsOf(path).date;
}

CopyOutcome CopyFileContent(const std::string& destination, const std::string& source) {
    return platform::CopyReplacing(destination, source);
}

} // namespace mirvex
