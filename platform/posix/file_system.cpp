// Whole-file writes for saved logs, the local time offset and absolute
// paths.

#include "file_system.h"
#include "fd.h"
#include "file_calls.h"
#include "native_handle.h"
#include "path_parts.h"
#include "temporary_files.h"

#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvex::platform {

// A key's text is its device and inode numbers: "device:inode".
std::size_t FileKeyFields() {
    return 2;
}

std::string NotFoundText() {
    return ErrnoText(ENOENT);
}

std::string AlreadyThereText() {
    return ErrnoText(EEXIST);
}

std::int64_t LocalUtcOffsetNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    char* current = ::getcwd(nullptr, 0);
    if (current == nullptr)
        return path;
    std::string absolute = current;
    std::free(current);
    if (absolute.back() != '/')
        absolute.push_back('/');
    return absolute + path;
}

struct ReplacingFile::Writing {
    FolderHandle folder; // outlives the temporary file, which lies in it
    std::string name;
    TemporaryFile temporary;
    bool exists = false;
};

ReplacingFile::ReplacingFile(const std::string& path, OldFile old) : old_(old) {
    using Failure = WriteOutcome::Failure;
    const std::string folderPart = FolderPart(path);
    auto writing = std::make_unique<Writing>();
    writing->name = NamePart(path);
    writing->folder = OpenNamedFolder(folderPart.empty() ? "." : folderPart);
    if (!writing->folder.Valid()) {
        outcome_ = {Failure::NotCreated, writing->folder.Error()};
        return;
    }
    if (writing->name.empty()) {
        outcome_ = {Failure::NotCreated, ErrnoText(EISDIR)};
        return;
    }
    const int dirFd = NativeHandleAccess::Fd(writing->folder);
    const char* name = writing->name.c_str();
    struct stat existing {};
    const bool exists = ::fstatat(dirFd, name, &existing, 0) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        outcome_ = {Failure::NotCreated, ErrnoText(S_ISDIR(existing.st_mode) ? EISDIR : EINVAL)};
        return;
    }
    // A read-only file is not replaced, by the same rule as a copy's
    // destination.
    if (exists &&
        ((existing.st_mode & 0222) == 0 || ::faccessat(dirFd, name, W_OK, AT_EACCESS) != 0)) {
        outcome_ = {Failure::NotCreated, ErrnoText(EACCES)};
        return;
    }
    if (!writing->temporary.Create(dirFd, writing->name, 0666)) {
        outcome_ = {Failure::NotCreated, ErrnoText(errno)};
        return;
    }
    writing->exists = exists;
    writing_ = std::move(writing);
    if (exists && ::fchmod(writing_->temporary.Get(), existing.st_mode & 07777) != 0)
        Fail(Failure::NotCreated, ErrnoText(errno));
}

ReplacingFile::~ReplacingFile() = default; // an unfinished temporary file goes with it

void ReplacingFile::Fail(WriteOutcome::Failure failure, const std::string& words) {
    writing_.reset();
    if (outcome_.Written())
        outcome_ = {failure, words};
}

void ReplacingFile::Write(const char* data, std::size_t length) {
    if (!writing_)
        return;
    int error = 0;
    if (!WriteAll(writing_->temporary.Get(), data, length, error))
        Fail(WriteOutcome::Failure::NotWritten, ErrnoText(error));
}

WriteOutcome ReplacingFile::Commit() {
    if (!writing_)
        return outcome_;
    // The content is on the disk before the rename puts it in place; a
    // write that failed late (a network file system) shows here, without a
    // second descriptor that a process out of them could not have.
    if (RetryOnInterrupt([&] { return ::fsync(writing_->temporary.Get()); }) != 0)
        Fail(WriteOutcome::Failure::NotWritten, ErrnoText(errno));
    else
        FinishInPlace(writing_->folder, writing_->name, writing_->exists);
    writing_.reset();
    return outcome_;
}

bool ReplacingFile::PutInPlace(bool targetExists, int& error) {
    return writing_->temporary.ReplaceTarget(writing_->name, targetExists, error);
}

std::string ReplacingFile::ErrorText(int error) {
    return ErrnoText(error);
}

} // namespace mirvex::platform
