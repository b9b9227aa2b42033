#include "journal_store.h"

#include "fd.h"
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

std::string PathOf(const std::string& name) {
    return JournalFolder() + "/" + name;
}

// Journals are locked with flock, and only with flock: locks of another
// kind would not see these.
bool TryLock(int fd) {
    return RetryOnInterrupt([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0;
}

} // namespace

std::string JournalFolder() {
    return UserStateFolder() + "/mirvex";
}

JournalFile::~JournalFile() {
    ::close(fd_);
}

std::unique_ptr<JournalFile> JournalFile::Create(const std::string& name, Result& result,
                                                 std::string& detail) {
    MakeUserFolders(JournalFolder());
    Fd fd(::open(PathOf(name).c_str(),
                 O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) {
        result = errno == EEXIST ? Result::NameTaken : Result::Failed;
        detail = std::strerror(errno);
        return nullptr;
    }
    // Nobody else has seen the file yet, so the lock is free.
    (void)TryLock(fd.Get());
    result = Result::Opened;
    return std::unique_ptr<JournalFile>(new JournalFile(fd.Release()));
}

std::unique_ptr<JournalFile> JournalFile::Open(const std::string& name, Result& result,
                                               std::string& detail) {
    Fd fd(::open(PathOf(name).c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) {
        result = errno == ENOENT ? Result::Missing : Result::Failed;
        detail = std::strerror(errno);
        return nullptr;
    }
    if (!TryLock(fd.Get())) {
        result = errno == EWOULDBLOCK ? Result::Busy : Result::Failed;
        detail = std::strerror(errno);
        return nullptr;
    }
    result = Result::Opened;
    return std::unique_ptr<JournalFile>(new JournalFile(fd.Release()));
}

bool JournalFile::Append(const std::string& entry, std::string& detail) {
    const ssize_t written =
        RetryOnInterrupt([&] { return ::write(fd_, entry.data(), entry.size()); });
    if (written == static_cast<ssize_t>(entry.size()))
        return true;
    // Only a full disk cuts a write to a regular file short: the part that
    // went in is an entry cut off, which a reader passes over.
    detail = std::strerror(written < 0 ? errno : ENOSPC);
    return false;
}

std::optional<std::string> JournalFile::ReadAll() const {
    std::string text;
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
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
    const std::string path = PathOf(name);
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Valid() && TryLock(fd.Get()))
        (void)::unlink(path.c_str());
}

} // namespace mirvex::platform
