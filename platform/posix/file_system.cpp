#include "file_system.h"

#include "native_handle.h"
#include "path_parts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvex::platform {

namespace {

// Closes a descriptor on every way out.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Opens for reading without ever blocking (a FIFO with no writer would block
// a plain open) and without becoming a controlling terminal.
int OpenForReading(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

CopyOutcome Failed(CopyFailure failure, int error) {
    return CopyOutcome{failure, error != 0 ? ErrnoText(error) : std::string()};
}

// Writes the whole buffer, going on after short counts and interruptions.
bool WriteAll(int fd, const char* data, std::size_t length, int& error) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

enum class StreamResult { Done, ReadFailed, WriteFailed };

// Copies from the current positions to the end of `in` with a fixed buffer.
StreamResult StreamByBuffer(int in, int out, int& error) {
    constexpr std::size_t kBufferSize = 1 << 20;
    std::vector<char> buffer(kBufferSize);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            return StreamResult::Done;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return StreamResult::ReadFailed;
        }
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n), error))
            return StreamResult::WriteFailed;
    }
}

// Copies the whole of `in` to `out`, in the kernel where it can.
StreamResult StreamContent(int in, int out, int& error) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return StreamResult::Done;
        if (errno == EINTR)
            continue;
        // Not offered between these two files: carry on by hand from where
        // both offsets stand (they advance together).
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EBADF || errno == EPERM)
            return StreamByBuffer(in, out, error);
        error = errno;
        // copy_file_range does not say which side failed; a full disk or a
        // quota is the destination's fault, anything else the source's.
        return (error == ENOSPC || error == EDQUOT || error == EFBIG) ? StreamResult::WriteFailed
                                                                      : StreamResult::ReadFailed;
    }
}

// Creates a new file beside `target` under a temporary name that no other
// file has, with the usual mode (the process's umask applies). Gives the
// descriptor and the name, or -1 with errno set.
int CreateTemporaryBeside(const std::string& target, std::string& name) {
    std::string base = NamePart(target);
    if (base.size() > 200)
        base.resize(200); // stay within any name length limit
    base = FolderPart(target) + "." + base + ".mirvex-";
    static std::uint64_t counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::uint64_t unique = (static_cast<std::uint64_t>(::getpid()) << 32) ^
                                     static_cast<std::uint64_t>(std::time(nullptr)) ^
                                     (++counter * 0x9E3779B97F4A7C15ULL);
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(unique));
        name = base + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

namespace {

// Looks `name` up in the folder `dirFd` (or from the current folder for
// AT_FDCWD) as MeasureReadableFile describes.
std::optional<ReadableFileFacts> MeasureAt(int dirFd, const char* name) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // The superuser may read any regular file; anyone else asks the system,
    // which knows the access lists as well as the mode bits.
    static const bool superuser = ::geteuid() == 0;
    if (!superuser && ::faccessat(dirFd, name, R_OK, AT_EACCESS) != 0)
        return std::nullopt;
    return ReadableFileFacts{static_cast<std::int64_t>(st.st_size),
                             static_cast<std::int64_t>(st.st_mtim.tv_sec),
                             static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
}

} // namespace

std::optional<ReadableFileFacts> MeasureReadableFile(const std::string& path) {
    return MeasureAt(AT_FDCWD, path.c_str());
}

FolderHandle::FolderHandle(const std::string& folder) {
    NativeHandleAccess::Set(*this, ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

FolderHandle::~FolderHandle() {
    if (Valid())
        ::close(NativeHandleAccess::Fd(*this));
}

std::optional<ReadableFileFacts> MeasureReadableFile(const FolderHandle& folder,
                                                     const std::string& name) {
    // An empty name would stand for the folder itself.
    if (name.empty())
        return std::nullopt;
    return MeasureAt(NativeHandleAccess::Fd(folder), name.c_str());
}

std::int64_t LocalUtcOffsetNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}

CopyOutcome CopyReplacing(const std::string& destination, const std::string& source) {
    Fd in(OpenForReading(source));
    if (!in.Valid())
        return Failed(CopyFailure::SourceNotOpened, errno);
    struct stat src {};
    if (::fstat(in.Get(), &src) != 0)
        return Failed(CopyFailure::SourceNotOpened, errno);
    if (!S_ISREG(src.st_mode))
        return Failed(CopyFailure::SourceNotOpened, 0);

    // A link is followed: the file it names is the one replaced, and the
    // link stays a link.
    std::string target = destination;
    struct stat dst {};
    bool exists = false;
    if (::lstat(destination.c_str(), &dst) == 0) {
        exists = true;
        if (S_ISLNK(dst.st_mode)) {
            if (::stat(destination.c_str(), &dst) != 0)
                return Failed(CopyFailure::DestinationNotAFile, errno);
            char* resolved = ::realpath(destination.c_str(), nullptr);
            if (resolved == nullptr)
                return Failed(CopyFailure::DestinationNotAFile, errno);
            target = resolved;
            std::free(resolved);
        }
        if (!S_ISREG(dst.st_mode))
            return Failed(CopyFailure::DestinationNotAFile, 0);
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
            return CopyOutcome{}; // the same file: it already is its own copy
        if ((dst.st_mode & 0222) == 0)
            return Failed(CopyFailure::DestinationReadOnly, 0);
        if (::faccessat(AT_FDCWD, target.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
            return Failed(CopyFailure::DestinationReadOnly, errno);
    } else if (errno != ENOENT) {
        return Failed(CopyFailure::DestinationNotCreated, errno);
    }

    std::string temporary;
    Fd out(CreateTemporaryBeside(target, temporary));
    if (!out.Valid())
        return Failed(CopyFailure::DestinationNotCreated, errno);

    // From here on every failure removes the temporary file.
    auto fail = [&](CopyFailure failure, int error) {
        out.Reset();
        ::unlink(temporary.c_str());
        return Failed(failure, error);
    };

    const mode_t mode = (exists ? dst.st_mode : src.st_mode) & 0777;
    if (exists && ::geteuid() == 0)
        (void)::fchown(out.Get(), dst.st_uid, dst.st_gid);
    if (::fchmod(out.Get(), mode) != 0)
        return fail(CopyFailure::WriteFailed, errno);

    int error = 0;
    switch (StreamContent(in.Get(), out.Get(), error)) {
    case StreamResult::Done:
        break;
    case StreamResult::ReadFailed:
        return fail(CopyFailure::SourceReadFailed, error);
    case StreamResult::WriteFailed:
        return fail(CopyFailure::WriteFailed, error);
    }

    const struct timespec times[2] = {{0, UTIME_OMIT}, src.st_mtim};
    if (::futimens(out.Get(), times) != 0)
        return fail(CopyFailure::DateNotSet, errno);
    if (::close(out.Release()) != 0) {
        const int closeError = errno;
        ::unlink(temporary.c_str());
        return Failed(CopyFailure::WriteFailed, closeError);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return Failed(CopyFailure::ReplaceFailed, renameError);
    }
    return CopyOutcome{};
}

ReplacingFile::ReplacingFile(const std::string& path) : path_(path) {
    using Failure = WriteOutcome::Failure;
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        outcome_ = {Failure::NotCreated, ErrnoText(S_ISDIR(existing.st_mode) ? EISDIR : EINVAL)};
        return;
    }
    // A read-only file is not replaced, by the same rule as a copy's
    // destination.
    if (exists && ((existing.st_mode & 0222) == 0 ||
                   ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)) {
        outcome_ = {Failure::NotCreated, ErrnoText(EACCES)};
        return;
    }
    const int fd = CreateTemporaryBeside(path, temporary_);
    if (fd < 0) {
        outcome_ = {Failure::NotCreated, ErrnoText(errno)};
        return;
    }
    native_ = fd;
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        Fail(Failure::NotCreated, errno);
}

ReplacingFile::~ReplacingFile() {
    if (native_ >= 0)
        Fail(WriteOutcome::Failure::NotWritten, 0);
}

void ReplacingFile::Fail(WriteOutcome::Failure failure, int error) {
    if (native_ >= 0) {
        ::close(static_cast<int>(native_));
        native_ = -1;
        ::unlink(temporary_.c_str());
    }
    if (outcome_.Written())
        outcome_ = {failure, ErrnoText(error)};
}

void ReplacingFile::Write(const char* data, std::size_t length) {
    if (native_ < 0)
        return;
    int error = 0;
    if (!WriteAll(static_cast<int>(native_), data, length, error))
        Fail(WriteOutcome::Failure::NotWritten, error);
}

WriteOutcome ReplacingFile::Commit() {
    if (native_ < 0)
        return outcome_;
    const int fd = static_cast<int>(native_);
    native_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        outcome_ = {WriteOutcome::Failure::NotWritten, ErrnoText(error)};
    } else if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        outcome_ = {WriteOutcome::Failure::NotWritten, ErrnoText(error)};
    }
    return outcome_;
}

WriteOutcome WriteWholeFile(const std::string& path, const std::string& content) {
    ReplacingFile file(path);
    file.Write(content);
    return file.Commit();
}

std::optional<FolderId> IdentifyFolder(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<FolderFacts> InspectFolder(const std::string& path) {
    const auto id = IdentifyFolder(path);
    if (!id)
        return std::nullopt;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::nullopt;
    FolderFacts facts{*id, resolved};
    std::free(resolved);
    return facts;
}

std::optional<std::vector<ListedEntry>> ListFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::vector<ListedEntry> entries;
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        ListedEntry entry;
        entry.name = e->d_name;
        switch (e->d_type) {
        case DT_DIR:
            entry.kind = ListedEntry::Kind::Folder;
            break;
        case DT_REG:
            entry.kind = ListedEntry::Kind::File;
            break;
        case DT_LNK:
            entry.symbolicLink = true;
            break;
        case DT_UNKNOWN:
            break;
        default: // FIFO, socket, device: never a folder
            entry.kind = ListedEntry::Kind::File;
            break;
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);

    auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
    std::sort(entries.begin(), entries.end(), [&](const ListedEntry& a, const ListedEntry& b) {
        const int ra = rank(a.name), rb = rank(b.name);
        if (ra != rb)
            return ra < rb;
        return a.name < b.name; // std::string compares as unsigned bytes
    });
    return entries;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CreateFolder(const std::string& path) {
    (void)::mkdir(path.c_str(), 0777);
}

} // namespace mirvex::platform
