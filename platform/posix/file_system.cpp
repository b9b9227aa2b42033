// Whole-file writes for saved logs, and the local time offset.

#include "file_system.h"
#include "fd.h"
#include "native_handle.h"
#include "path_parts.h"
#include "temporary_files.h"

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

namespace mirvex::platform {

namespace {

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

} // namespace

std::int64_t LocalUtcOffsetNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}

WriteOutcome WriteWholeFile(const std::string& path, const std::string& content) {
    using Failure = WriteOutcome::Failure;
    const std::string folderPart = FolderPart(path);
    const std::string name = NamePart(path);
    const FolderHandle folder = OpenNamedFolder(folderPart.empty() ? "." : folderPart);
    if (!folder.Valid())
        return {Failure::NotCreated, folder.Error()};
    if (name.empty())
        return {Failure::NotCreated, ErrnoText(EISDIR)};
    const int dirFd = NativeHandleAccess::Fd(folder);
    struct stat existing {};
    const bool exists = ::fstatat(dirFd, name.c_str(), &existing, 0) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return {Failure::NotCreated, ErrnoText(S_ISDIR(existing.st_mode) ? EISDIR : EINVAL)};
    // A read-only file is not replaced, by the same rule as a copy's
    // destination.
    if (exists &&
        ((existing.st_mode & 0222) == 0 || ::faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS) != 0))
        return {Failure::NotCreated, ErrnoText(EACCES)};
    TemporaryFile temporary;
    if (!temporary.Create(dirFd, name, 0666))
        return {Failure::NotCreated, ErrnoText(errno)};
    if (exists && ::fchmod(temporary.Get(), existing.st_mode & 07777) != 0)
        return {Failure::NotCreated, ErrnoText(errno)};
    int error = 0;
    if (!WriteAll(temporary.Get(), content.data(), content.size(), error) ||
        ::close(::dup(temporary.Get())) != 0 || !temporary.Name(error) ||
        !temporary.ReplaceTarget(name, true, error))
        return {Failure::NotWritten, ErrnoText(error != 0 ? error : errno)};
    return {};
}

} // namespace mirvex::platform
