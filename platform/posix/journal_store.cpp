#include "journal_store.h"
#include "file_calls.h"

#include "fd.h"
#include "native_handle.h"
#include "own_files.h"
#include "user_folders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvex::platform {

namespace {

// Journals are locked with flock, and only with flock: locks of another
// kind would not see these.
bool TryLock(int fd) {
    return RetryOnInterrupt([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0;
}

JournalFile::Result ResultOf(Ownership ownership) {
    switch (ownership) {
    case Ownership::Own:
        break;
    case Ownership::NotOwned:
        return JournalFile::Result::NotOwned;
    case Ownership::OpenToOthers:
        return JournalFile::Result::OpenToOthers;
    }
    return JournalFile::Result::Opened;
}

// The folder of the journals, held open, when it is the user's own; every
// journal is then opened relative to it, so that the folder checked is the
// folder used.
Fd OwnFolder(JournalFile::Result& result, std::string& detail) {
    Fd folder(::open(JournalFolder().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder.Valid() || ::fstat(folder.Get(), &st) != 0) {
        result = errno == ENOENT ? JournalFile::Result::Missing : JournalFile::Result::Failed;
        detail = ErrnoText(errno);
        return Fd();
    }
    result = ResultOf(OwnershipOf(st));
    if (result != JournalFile::Result::Opened) {
        detail = ErrnoText(EACCES);
        return Fd();
    }
    return folder;
}

} // namespace

std::string JournalFolder() {
    return UserStateFolder() + "/mirvex";
}

std::optional<Ownership> JournalFolderOwnership() {
    Fd folder(::open(JournalFolder().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder.Valid() || ::fstat(folder.Get(), &st) != 0)
        return std::nullopt;
    return OwnershipOf(st);
}

// The journal's folder and the journal itself, open; its name there.
struct JournalFile::Held {
    Held(int folderFd, int fileFd, std::string fileName)
        : folder(folderFd), fd(fileFd), name(std::move(fileName)) {}
    ~Held() {
        ::close(fd);
        ::close(folder);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    int folder;
    int fd;
    std::string name;
    long long length = -1; // where the last whole entry ends, once known
};

JournalFile::JournalFile(std::unique_ptr<Held> held) : held_(std::move(held)) {}

JournalFile::~JournalFile() = default;

JournalFile::Opening JournalFile::Create(const std::string& name) {
    Result result = Result::Failed;
    std::string detail;
    MakeUserFolders(JournalFolder());
    Fd folder = OwnFolder(result, detail);
    if (!folder.Valid())
        return Failure<Result>{result, detail};
    Fd fd(::openat(folder.Get(), name.c_str(),
                   O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) {
        result = errno == EEXIST ? Result::NameTaken : Result::Failed;
        detail = ErrnoText(errno);
        return Failure<Result>{result, detail};
    }
    // Nobody else has seen the file yet, so the lock is free.
    (void)TryLock(fd.Get());
    // The journal's name, too, is on the disk before the first change.
    SyncFolder(folder.Get());
    return std::unique_ptr<JournalFile>(
        new JournalFile(std::make_unique<Held>(folder.Release(), fd.Release(), name)));
}

JournalFile::Opening JournalFile::Open(const std::string& name) {
    Result result = Result::Failed;
    std::string detail;
    Fd folder = OwnFolder(result, detail);
    if (!folder.Valid())
        return Failure<Result>{result, detail};
    Fd fd(::openat(folder.Get(), name.c_str(),
                   O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        result = errno == ENOENT ? Result::Missing : Result::Failed;
        detail = ErrnoText(errno);
        return Failure<Result>{result, detail};
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        result = Result::Failed;
        detail = ErrnoText(EINVAL);
        return Failure<Result>{result, detail};
    }
    result = ResultOf(OwnershipOf(st));
    if (result != Result::Opened) {
        detail = ErrnoText(EACCES);
        return Failure<Result>{result, detail};
    }
    if (!TryLock(fd.Get())) {
        result = errno == EWOULDBLOCK ? Result::Busy : Result::Failed;
        detail = ErrnoText(errno);
        return Failure<Result>{result, detail};
    }
    return std::unique_ptr<JournalFile>(
        new JournalFile(std::make_unique<Held>(folder.Release(), fd.Release(), name)));
}

Expected<Success, JournalFile::Result> JournalFile::Append(const std::string& entry, Flush flush) {
    // The journal is locked: only this object writes to it, so its length
    // is looked up once.
    struct stat st {};
    if (held_->length < 0 && ::fstat(held_->fd, &st) == 0)
        held_->length = st.st_size;
    const ssize_t written =
        RetryOnInterrupt([&] { return ::write(held_->fd, entry.data(), entry.size()); });
    // An entry that guards a change made next is on the disk first, so
    // that a power cut never keeps the change and loses its entry.
    const bool whole = written == static_cast<ssize_t>(entry.size());
    if (whole && (flush == Flush::Later || SyncFile(held_->fd))) {
        if (held_->length >= 0)
            held_->length += written;
        return Success{};
    }
    // Only a full disk cuts a write to a regular file short.
    Failure<Result> failure{Result::Failed, ErrnoText(written < 0 || whole ? errno : ENOSPC)};
    if (written > 0 && held_->length >= 0)
        (void)::ftruncate(held_->fd, static_cast<off_t>(held_->length));
    return failure;
}

Expected<Success, JournalFile::Result> JournalFile::AppendBeforeCopyIn(const std::string& entry,
                                                                       const FolderHandle& folder,
                                                                       const PlannedCopy& planned) {
    // A copy that flushes its folder's whole file system before its change
    // (copy_file.cpp) takes this entry along when the journal lies on the
    // same file system. A copy that waits has its entry flushed when it is
    // committed, with the others (CommitCopies).
    if (planned.waits)
        return Append(entry, Flush::Later);
    if (!planned.flushesFileSystem)
        return Append(entry, Flush::Now);
    const int folderFd = NativeHandleAccess::Fd(folder);
    struct stat journal {};
    struct stat there {};
    const bool sameFileSystem = ::fstat(held_->fd, &journal) == 0 &&
                                ::fstat(folderFd, &there) == 0 && journal.st_dev == there.st_dev;
    return Append(entry, sameFileSystem ? Flush::Later : Flush::Now);
}

Expected<Success, JournalFile::Result> JournalFile::FlushEntries() {
    if (SyncFile(held_->fd))
        return Success{};
    return Failure<Result>{Result::Failed, ErrnoText(errno)};
}

bool JournalFile::SharesFileSystemWith(const FolderHandle& folder) const {
    struct stat journal {};
    struct stat there {};
    return folder.Valid() && ::fstat(held_->fd, &journal) == 0 &&
           ::fstat(NativeHandleAccess::Fd(folder), &there) == 0 && journal.st_dev == there.st_dev;
}

std::optional<std::string> JournalFile::ReadAll() const {
    std::string text;
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(held_->fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

void JournalFile::Remove() {
    // Only while the name is still this file.
    struct stat held {};
    struct stat named {};
    if (::fstat(held_->fd, &held) == 0 &&
        ::fstatat(held_->folder, held_->name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(held, named))
        (void)::unlinkat(held_->folder, held_->name.c_str(), 0);
}

std::vector<std::string> JournalNames() {
    std::vector<std::string> names;
    const std::string folder = JournalFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveJournal(const std::string& name) {
    JournalFile::Result result;
    std::string detail;
    Fd folder = OwnFolder(result, detail);
    if (!folder.Valid())
        return;
    Fd fd(::openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Valid() && TryLock(fd.Get()))
        (void)::unlinkat(folder.Get(), name.c_str(), 0);
}

} // namespace mirvex::platform
