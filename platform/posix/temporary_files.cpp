// The temporary files of copies: their names, their locks, their removal
// after an interrupted copy, and on a termination signal.

#include "temporary_files.h"

#include "copy_moments.h"
#include "entry_kind.h"
#include "file_calls.h"
#include "file_system.h"
#include "native_handle.h"
#include "trash.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <stdio.h> // NOLINT(modernize-deprecated-headers): renameat is POSIX's
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>

namespace mirvex::platform {

namespace {

constexpr char kMarker[] = ".mirvex-";
constexpr std::size_t kMarkerLength = sizeof kMarker - 1;
constexpr std::size_t kSuffixLength = 16; // hexadecimal digits
constexpr std::size_t kLongestName = 255; // bytes, as file systems allow

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::uint64_t RandomNumber() {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value))
        return value;
    static std::uint64_t counter = 0;
    return (static_cast<std::uint64_t>(::getpid()) << 32) ^
           static_cast<std::uint64_t>(std::time(nullptr)) ^ (++counter * 0x9E3779B97F4A7C15ULL);
}

} // namespace

std::string TemporaryNameFor(const std::string& name) {
    char suffix[kSuffixLength + 1];
    std::snprintf(suffix, sizeof suffix, "%016llx",
                  static_cast<unsigned long long>(RandomNumber()));
    return "." + ShortenedName(name, kLongestName - 1 - kMarkerLength - kSuffixLength) + kMarker +
           suffix;
}

namespace {

// The named temporary file of the copy in progress, for the signal handler:
// it may remove that one file and nothing else.
struct InFlight {
    volatile std::sig_atomic_t active = 0;
    int dirFd = -1;
    char name[kLongestName + 1] = {};
};
InFlight gInFlight;

void NoteInFlight(int dirFd, const std::string& name) {
    gInFlight.active = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gInFlight.dirFd = dirFd;
    std::memcpy(gInFlight.name, name.c_str(), name.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gInFlight.active = 1;
}

void ClearInFlight() {
    gInFlight.active = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

extern "C" void OnTerminationSignal(int signal) {
    EndNowRemovingTemporary(128 + signal);
}

// The front end's own handling of an interrupt, when it has one.
volatile InterruptHandler gOnInterrupt = nullptr;

extern "C" void OnInterruptSignal(int /*signal*/) {
    if (const InterruptHandler handler = gOnInterrupt)
        handler();
}

// Whether unnamed files can be given a name later (through /proc).
bool CanNameUnnamedFiles() {
#ifdef O_TMPFILE
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
#else
    return false;
#endif
}

} // namespace

bool TemporaryFile::Create(int dirFd, const std::string& forName, mode_t mode) {
    dirFd_ = dirFd;
    forName_ = forName;
#ifdef O_TMPFILE
    if (CanNameUnnamedFiles()) {
        const int fd = RetryOnInterrupt(
            [&] { return ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); });
        if (fd >= 0) {
            fd_.Adopt(fd);
            (void)::flock(fd, LOCK_EX);
            return true;
        }
        // Where the file system has no unnamed files, write under a name.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryNameFor(forName);
        NoteInFlight(dirFd, name);
        const int fd = RetryOnInterrupt([&] {
            return ::openat(dirFd, name.c_str(),
                            O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
        });
        if (fd >= 0) {
            fd_.Adopt(fd);
            name_ = name;
            (void)::flock(fd, LOCK_EX);
            return true;
        }
        ClearInFlight();
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

bool TemporaryFile::Name(int& error) {
    if (!name_.empty())
        return true;
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd_.Get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryNameFor(forName_);
        NoteInFlight(dirFd_, name);
        if (::linkat(AT_FDCWD, procPath, dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            name_ = name;
            return true;
        }
        error = errno;
        ClearInFlight();
        if (error != EEXIST)
            return false;
    }
    error = EEXIST;
    return false;
}

bool TemporaryFile::ReplaceTarget(const std::string& target, bool targetExists, int& error) {
    if (name_.empty()) {
        // Unnamed until now: a new file takes its one name at once, which
        // fails where a file appeared meanwhile; one that replaces a file
        // is named only for the rename.
        if (!targetExists) {
            char procPath[64];
            std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd_.Get());
            if (::linkat(AT_FDCWD, procPath, dirFd_, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                error = errno;
                return false;
            }
            return true;
        }
        if (!Name(error))
            return false;
    }
    AtCopyMoment(CopyMoment::Named);
    int result;
    if (targetExists) {
        result = ::renameat(dirFd_, name_.c_str(), dirFd_, target.c_str());
    } else {
        // A file that appeared there since it was found missing was never
        // compared: it is not replaced, on any file system.
        result = RenameWithoutReplacing(dirFd_, name_.c_str(), dirFd_, target.c_str());
    }
    if (result != 0) {
        error = errno;
        return false;
    }
    name_.clear();
    ClearInFlight();
    return true;
}

void TemporaryFile::Discard() {
    if (!name_.empty()) {
        ::unlinkat(dirFd_, name_.c_str(), 0);
        name_.clear();
        ClearInFlight();
    }
    fd_.Reset();
}

bool IsTemporaryName(const std::string& name) {
    constexpr std::size_t kShortest = 1 + 1 + kMarkerLength + kSuffixLength;
    if (name.size() < kShortest || name[0] != '.')
        return false;
    const std::size_t suffixAt = name.size() - kSuffixLength;
    for (std::size_t i = suffixAt; i < name.size(); ++i) {
        if (!IsLowerHex(name[i]))
            return false;
    }
    return name.compare(suffixAt - kMarkerLength, kMarkerLength, kMarker) == 0;
}

TemporaryFileState ClearStaleTemporary(const FolderHandle& folder, const std::string& name) {
    if (!folder.Valid() || !IsTemporaryName(name))
        return TemporaryFileState::NotRemoved;
    const int dirFd = NativeHandleAccess::Fd(folder);
    Fd fd(RetryOnInterrupt([&] {
        return ::openat(dirFd, name.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    struct stat opened {};
    if (!fd.Valid() || ::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return TemporaryFileState::NotRemoved;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? TemporaryFileState::InUse : TemporaryFileState::NotRemoved;
    // The very file whose lock we hold goes to the trash, not one renamed
    // there since: a user's own file may bear such a name.
    TrashPlace place(folder, name);
    const FileIdentity identity = IdentityFrom(opened);
    if (!place.Reserved() || !place.MoveIn(&identity).Done())
        return TemporaryFileState::NotRemoved;
    place.Confirm();
    return TemporaryFileState::Removed;
}

void EndCleanlyOnStopRequests(InterruptHandler onInterrupt) {
    gOnInterrupt = onInterrupt;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue; // started to ignore it (nohup, a background job): go on ignoring it
        struct sigaction action {};
        action.sa_handler =
            signal == SIGINT && onInterrupt != nullptr ? OnInterruptSignal : OnTerminationSignal;
        sigfillset(&action.sa_mask);
        // An interrupt that the program goes on after must not cut short a
        // write in progress (the log to a pipe): calls resume after it.
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

void EndForInterrupt() {
    EndNowRemovingTemporary(128 + SIGINT);
}

void EndNowRemovingTemporary(int status) {
    if (gInFlight.active != 0)
        ::unlinkat(gInFlight.dirFd, gInFlight.name, 0);
    ::_exit(status);
}

} // namespace mirvex::platform
