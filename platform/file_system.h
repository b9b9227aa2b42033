#pragma once

// What the engine needs from the operating system's file services. Each call
// opens and closes its own handles; nothing is kept between calls. Paths are
// byte strings in the file system's own encoding.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvex::platform {

// What the engine learns of a file it can read.
struct ReadableFileFacts {
    std::int64_t size = 0;
    std::int64_t lastWriteSeconds = 0; // since 1970-01-01 00:00:00 UTC
    std::int32_t lastWriteNanoseconds = 0;
};

// The facts of the file at `path` when it would open for reading: a regular
// file (after following symbolic links) that we may read. A missing path, a
// folder, a FIFO, a socket, a device or a file without read permission gives
// nothing. The file itself is not opened, so nothing can block on a FIFO or
// wake a device, and a file costs one look-up.
std::optional<ReadableFileFacts> MeasureReadableFile(const std::string& path);

// A folder held open so that names in it are looked up without walking its
// whole path again, as a folder walk does for every file. Not valid when the
// folder could not be opened; callers then use the full path.
class FolderHandle {
public:
    explicit FolderHandle(const std::string& folder);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    bool Valid() const { return native_ != kNone; }

private:
    friend struct NativeHandleAccess; // the system's own sources only
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t native_ = kNone; // the system's handle, opaque here
};

// The same as MeasureReadableFile(folder + name), for a valid handle.
std::optional<ReadableFileFacts> MeasureReadableFile(const FolderHandle& folder,
                                                     const std::string& name);

// The offset of local time from UTC in force now, in seconds.
std::int64_t LocalUtcOffsetNow();

enum class CopyFailure {
    None,
    SourceNotOpened,       // missing, not a regular file, or unreadable
    SourceReadFailed,      // read error part-way
    DestinationNotAFile,   // a folder or other non-regular file, or a dangling link
    DestinationReadOnly,   // write access granted to no one, or denied to us
    DestinationNotCreated, // its folder is missing or refuses a new file
    WriteFailed,           // a full disk, a device error
    DateNotSet,            // the last-write time could not be carried over
    ReplaceFailed,         // the finished copy could not be moved into place
};

struct CopyOutcome {
    CopyFailure failure = CopyFailure::None;
    std::string detail; // the system's own words for the cause, if any
    bool TookPlace() const { return failure == CopyFailure::None; }
};

// Makes `destination` a copy of `source`: content and exact last-write time.
// The content goes to a temporary file beside the destination, which is
// renamed into place only once complete, so on any failure the destination
// is exactly as it was and no temporary file remains. An existing
// destination keeps its permission bits (and, when run as root, its owner); a
// new one takes the source's. A destination that is read-only (no write bit
// for anyone, whoever runs the copy) is not replaced. A copy of a file onto
// itself leaves it as it was.
CopyOutcome CopyReplacing(const std::string& destination, const std::string& source);

// How writing a whole file went.
struct WriteOutcome {
    enum class Failure {
        None,
        NotCreated, // no file can be made there (a missing or closed folder, a folder of that name)
        NotWritten, // the content did not go in whole (a full disk), or could not replace the file
    } failure = Failure::None;
    std::string detail; // the system's own words for the cause
    bool Written() const { return failure == Failure::None; }
};

// A file written piece by piece through a temporary file beside it, which
// Commit renames into place once complete: until then the file at `path` is
// as it was, and on failure, or when the object goes without Commit, the
// temporary file is removed. A new file gets the usual mode; an existing
// one keeps its mode. A read-only file (no write bit for anyone, or no write
// access for us) is not replaced.
class ReplacingFile {
public:
    // Creates the temporary file; Outcome() says whether that worked.
    explicit ReplacingFile(const std::string& path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Adds `data` at the end. Does nothing once a step has failed.
    void Write(const char* data, std::size_t length);
    void Write(const std::string& data) { Write(data.data(), data.size()); }
    // Puts the finished file in place, unless a step has failed.
    WriteOutcome Commit();
    // The first failure, if any.
    const WriteOutcome& Outcome() const { return outcome_; }

private:
    void Fail(WriteOutcome::Failure failure, int error);

    std::string path_;
    std::string temporary_;
    std::intptr_t native_ = -1; // the system's handle, opaque here
    WriteOutcome outcome_;
};

// Writes `content` as the whole of the file at `path`, as ReplacingFile
// does: on failure the file is as it was and nothing is left behind.
WriteOutcome WriteWholeFile(const std::string& path, const std::string& content);

// Identity of a folder, to recognise the same folder reached by two paths.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FolderId&, const FolderId&) = default;
};

// Facts about a folder named by `path` (symbolic links followed).
struct FolderFacts {
    FolderId id;
    std::string realPath; // absolute, without links, "." or ".."
};
std::optional<FolderFacts> InspectFolder(const std::string& path);

// The identity alone, without resolving the path (cheaper).
std::optional<FolderId> IdentifyFolder(const std::string& path);

// One entry of a folder listing.
struct ListedEntry {
    std::string name;
    // What the listing itself says of the entry: a folder, a regular file, or
    // unknown (a symbolic link, or a file system that does not say).
    enum class Kind { Folder, File, Unknown } kind = Kind::Unknown;
    bool symbolicLink = false;
};

// Lists the folder `folder` (a path ending in '/'): "." and ".." first, then
// every other entry in byte order of its name. Nothing is left out. Empty
// when the folder cannot be listed.
std::optional<std::vector<ListedEntry>> ListFolder(const std::string& folder);

// Whether `path` names a folder once symbolic links are followed.
bool IsFolder(const std::string& path);

// Creates one folder with the usual mode; whether it worked is not reported.
void CreateFolder(const std::string& path);

} // namespace mirvex::platform
