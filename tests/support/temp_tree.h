#pragma once

#include <cstdint>
#include <string>

namespace mirvex::test {

// A fresh temporary folder, removed with everything in it at the end.
class TempTree {
public:
    TempTree();
    // The same, inside the folder `parent` instead of the system's
    // temporary folder.
    explicit TempTree(const std::string& parent);
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The folder, ending in the system's separator.
    const std::string& Root() const { return root_; }
    // The path of `relative` (written with '/') below it, with the system's
    // separator.
    std::string Path(const std::string& relative) const;

    // Writes a file (folders on the way are created) with the given content
    // and, when given, last-write time (seconds since 1970, UTC).
    std::string Write(const std::string& relative, const std::string& content,
                      std::int64_t lastWrite = -1, std::int32_t nanoseconds = 0) const;
    std::string MakeFolder(const std::string& relative) const;

private:
    std::string root_;
};

std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Last-write time in nanoseconds since 1970, UTC.
std::int64_t LastWriteNs(const std::string& path);
unsigned PermissionBits(const std::string& path);
// Names in a folder other than "." and "..", sorted, joined by ' '.
std::string ListNames(const std::string& folder);

// Seconds since 1970 of a UTC date and time.
std::int64_t UtcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

} // namespace mirvex::test
