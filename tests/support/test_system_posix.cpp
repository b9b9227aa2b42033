/*
 * Carries out the tests' requests with POSIX and Linux system calls, mostly turning a call's
 * result into true or false. The helpers that need a child share one pattern: flush the C streams,
 * fork, do the work in the child, end it with _exit, and collect it in the parent with waitpid.
 * StartedProgram goes on from fork to execv and keeps the process id and the pipe's read end until
 * the child has been collected. Resource limits and signal handlers belong to the whole process,
 * so the helpers that change them in the parent put the former ones back. FolderClosings and
 * HeldTestFolder each own descriptors and close them when destroyed.
 */
#include "test_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirvex::test {

std::string Lacking(Need need) {
    switch (need) {
    // The kernel gives the setting as a digit and a line feed, so just "1\n" counts as on; a file
    // that cannot be opened or read counts as off. At most three of the four bytes are read into,
    // which leaves the zero that ends the string.
    case Need::ProtectedHardLinks: {
        char value[4] = {};
        const int fd = ::open("/proc/sys/fs/protected_hardlinks", O_RDONLY | O_CLOEXEC);
        const ssize_t n = fd >= 0 ? ::read(fd, value, sizeof value - 1) : -1;
        if (fd >= 0)
            ::close(fd);
        return n > 0 && std::string(value) == "1\n" ? ""
                                                    : "protected hard links are off on this system";
    }
    default:
        return "";
    }
}

std::size_t LongestNameUnits() {
    return NAME_MAX;
}

std::string LongestName(char unit) {
    return std::string(LongestNameUnits(), unit);
}

std::string LongestWideName(const std::string&, char unit) {
    return LongestName(unit); // a name's length is counted in bytes here
}

char Separator() {
    return '/';
}

std::int32_t LastWriteStepNs() {
    return 1;
}

std::string ErrorText(SystemError error) {
    switch (error) {
    case SystemError::NoSuchEntry:
        return std::strerror(ENOENT);
    case SystemError::NotAFolder:
        return std::strerror(ENOTDIR);
    case SystemError::AlreadyThere:
        return std::strerror(EEXIST);
    case SystemError::AccessDenied:
        return std::strerror(EACCES);
    }
    return "";
}

std::string AnyLengthPath(const std::string& path) {
    return path;
}

std::string SystemPath(std::string path) {
    return path;
}

bool IsSuperuser() {
    return ::geteuid() == 0;
}

unsigned UserId() {
    return ::geteuid();
}

bool MakeSymbolicLink(const std::string& target, const std::string& at) {
    return ::symlink(target.c_str(), at.c_str()) == 0;
}

bool MakeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

bool MakeHardLink(const std::string& existing, const std::string& at) {
    return ::link(existing.c_str(), at.c_str()) == 0;
}

bool SetPermissionBits(const std::string& path, unsigned bits) {
    return ::chmod(path.c_str(), static_cast<mode_t>(bits)) == 0;
}

bool MakeFolderWithBits(const std::string& path, unsigned bits) {
    return ::mkdir(path.c_str(), static_cast<mode_t>(bits)) == 0;
}

bool GiveToUser(const std::string& path, unsigned user, unsigned group) {
    return ::chown(path.c_str(), user, group) == 0;
}

bool SetLastWrite(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds) {
    // utimensat takes the access time first and the write time second; both get the same value.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

unsigned SetUmask(unsigned mask) {
    return ::umask(static_cast<mode_t>(mask));
}

FileNumber FileNumberOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    return {static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_nlink)};
}

// st_blocks counts units of 512 bytes whatever the file system's own block size: 8 blocks are 4096
// bytes. A file with holes can so take less than its length.
std::int64_t BytesOnDisk(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_blocks) * 512 : -1;
}

bool OnDifferentFileSystems(const std::string& path1, const std::string& path2) {
    struct stat one {
    }, two{};
    // The device numbers are compared only when both stats succeed, so a path that is missing
    // gives false.
    return ::stat(path1.c_str(), &one) == 0 && ::stat(path2.c_str(), &two) == 0 &&
           one.st_dev != two.st_dev;
}

std::string JournalsVariable() {
    return "XDG_STATE_HOME";
}

std::string JournalsFolderBelow(const std::string& value) {
    return value + "/mirvex";
}

void SetEnvironment(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnvironment(const std::string& name) {
    ::unsetenv(name.c_str());
}

void ApplyTimeZone() {
    ::tzset();
}

std::tm LocalTime(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    return local;
}

int OpenFileCount() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr)
            ++count;
        ::closedir(dir);
    }
    return count;
}

bool WithSpareDescriptors(int spare, const std::function<void()>& work) {
    rlimit before{};
    if (::getrlimit(RLIMIT_NOFILE, &before) != 0)
        return false;
    // A low limit, so that filling it takes few descriptors.
    constexpr rlim_t kLimit = 1024;
    rlimit lowered = before;
    // Takes the smaller of the two, so that the limit is lowered or kept but not raised: 524288
    // becomes 1024, 256 stays 256. The hard limit is left alone, which lets the old soft limit be
    // put back without special rights.
    lowered.rlim_cur = std::min(before.rlim_cur, kLimit);
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
        return false;
    std::vector<int> filling;
    // Opens until the system refuses. The limit binds descriptor numbers, so those the process
    // held before are taken into account without being counted.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filling.push_back(fd);
    // Gives back the last ones opened: with 1000 filled and `spare` 3, 997 stay open and `work`
    // can open three. Where fewer than `spare` were opened, all are closed.
    for (int i = 0; i < spare && !filling.empty(); ++i) {
        ::close(filling.back());
        filling.pop_back();
    }
    work();
    for (const int fd : filling)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &before);
    return true;
}

std::string OutOfDescriptorsText() {
    return std::strerror(EMFILE);
}

FolderClosings::FolderClosings(const std::vector<std::string>& folders)
    : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    // A folder is opened for reading only, so its closing comes as IN_CLOSE_NOWRITE. A folder
    // listed twice gets the same watch number twice, and one event settles both.
    for (const std::string& folder : folders)
        watches_.push_back(::inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_NOWRITE));
}

FolderClosings::~FolderClosings() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FolderClosings::AwaitAll() {
    if (fd_ < 0)
        return false;
    while (std::any_of(watches_.begin(), watches_.end(), [](int w) { return w >= 0; })) {
        pollfd ready{fd_, POLLIN, 0};
        // The 120000 ms are the longest wait for the next event and start afresh on each round.
        if (::poll(&ready, 1, 120000) != 1)
            return false;
        // The events are read in place through a cast, so the buffer needs their alignment.
        alignas(inotify_event) char buffer[4096];
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // A watch that has reported becomes -1, and the loop ends once no other number is
            // left. Later closings of the same folder find nothing to replace.
            std::replace(watches_.begin(), watches_.end(), event->wd, -1);
            // Events differ in length: a fixed part, then `len` bytes of name. The step to the
            // next one has to be worked out from the event itself.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return true;
}

FileSizeLimit::FileSizeLimit(std::int64_t bytes) {
    struct rlimit saved {};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return;
    saved_ = saved.rlim_cur;
    // Ignored before the limit is lowered, so that no write in between can end the process. With
    // the signal ignored, a write beyond the limit fails with EFBIG.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit changes: a lowered hard limit could not be raised again by an ordinary
    // user, and the destructor has to raise it.
    limited.rlim_cur = static_cast<rlim_t>(bytes);
    set_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    if (!set_)
        std::signal(SIGXFSZ, savedHandler_);
}

FileSizeLimit::~FileSizeLimit() {
    // When the limit was not set, the constructor has already put the handler back or not touched
    // it.
    if (!set_)
        return;
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(saved_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Comes after the limit is lifted, for the same reason as the order in the constructor.
    std::signal(SIGXFSZ, savedHandler_);
}

int SignalNumber(Signal signal) {
    switch (signal) {
    case Signal::Interrupt:
        return SIGINT;
    case Signal::Terminate:
        return SIGTERM;
    case Signal::HangUp:
        return SIGHUP;
    case Signal::Kill:
        return SIGKILL;
    case Signal::FileSizeExceeded:
        return SIGXFSZ;
    }
    return 0;
}

void RaiseSignal(Signal signal) {
    ::raise(SignalNumber(signal));
}

namespace {

// Splits a waitpid status into its two cases. Exit status 3 gives exited true, status 3, signal 0;
// an end by SIGKILL gives exited false, status -1, signal 9.
ChildEnd Ended(int status) {
    ChildEnd end;
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

} // namespace

std::optional<ChildEnd> RunInChild(const std::function<void()>& work) {
    std::fflush(nullptr); // the child must not repeat what is buffered
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        // The child is a copy, with the parent's exit handlers and static objects. Ending it by
        // _exit runs none of them; it also flushes no stream, so `work` must flush what it prints
        // through stdio.
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return Ended(status);
}

void EndThisProcess(int status) {
    ::_exit(status);
}

void LimitFileSizeOrDie(std::int64_t bytes) {
    // Both limits are 0, so the child cannot raise the soft one again without special rights.
    const struct rlimit noCore { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);
    struct rlimit limited {};
    ::getrlimit(RLIMIT_FSIZE, &limited);
    limited.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    // An ignored signal stays ignored in a forked child, and the write would then just fail. The
    // default action ends the process.
    std::signal(SIGXFSZ, SIG_DFL);
}

std::optional<ChildEnd>
StopChildUnderWay(const std::function<void(const std::function<void()>& underWay)>& work,
                  Signal signal) {
    int underWay[2];
    if (::pipe(underWay) != 0)
        return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(underWay[0]);
        work([&] { (void)!::write(underWay[1], "u", 1); });
        ::_exit(0);
    }
    ::close(underWay[1]);
    // The read blocks until the child sends its byte. If the child ends without calling
    // `underWay`, the pipe closes, the read gives 0 and no signal is sent. The parent has closed
    // its own write end first, or that end of file would not come. A child that has ended but is
    // not yet waited for can still be signalled without effect.
    char said = 0;
    if (::read(underWay[0], &said, 1) == 1)
        ::kill(child, SignalNumber(signal));
    ::close(underWay[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return Ended(status);
}

bool WhileLockedElsewhere(const std::string& path, const std::function<void()>& during) {
    // `ready` carries the child's answer to the parent; `release` carries no data, and its closing
    // tells the child to let go.
    int ready[2], release[2];
    if (::pipe(ready) != 0)
        return false;
    if (::pipe(release) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) { // holds the lock until `release` is closed
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(path.c_str(), O_WRONLY);
        // Without LOCK_NB, flock waits for a lock held by someone else, and the parent waits with
        // it at its read.
        const char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        // Returns 0 once the parent closes its end of `release`. The child closed its own copy of
        // that end above; with it open, this read would wait for ever. The lock goes when _exit
        // closes the file.
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char c = 0;
    const bool locked = holder > 0 && ::read(ready[0], &c, 1) == 1 && c == 'y';
    if (locked)
        during();
    ::close(release[1]);
    ::close(ready[0]);
    // Waiting must come after `release` is closed, or parent and child would wait for each other.
    // Once it returns, the lock is gone.
    if (holder > 0) {
        int status = 0;
        ::waitpid(holder, &status, 0);
    }
    return locked;
}

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const Setup& setup) {
    int out[2] = {-1, -1};
    if (setup.out.empty() && ::pipe(out) != 0) {
        whyNot_ = "no pipe";
        return;
    }
    std::fflush(nullptr); // the child must not repeat what is buffered
    const pid_t pid = ::fork();
    if (pid < 0) {
        whyNot_ = "no child process";
        return;
    }
    // From here on the child can report only by its status: 125 for an output file, 126 for the
    // user or the process limit, 127 for a program that execv could not run. Started() is true in
    // these cases too, and Wait shows what happened.
    if (pid == 0) {
        if (setup.out.empty()) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
        } else if (std::freopen(setup.out.c_str(), "w", stdout) == nullptr) {
            ::_exit(125);
        }
        if (!setup.err.empty() && std::freopen(setup.err.c_str(), "w", stderr) == nullptr)
            ::_exit(125);
        // The group goes first, as the process loses the right to change it once it is no longer
        // the superuser. The one number serves for both.
        if (setup.user && (::setgid(*setup.user) != 0 || ::setuid(*setup.user) != 0))
            ::_exit(126);
        if (setup.mostProcesses) {
            const rlimit most{*setup.mostProcesses, *setup.mostProcesses};
            if (::setrlimit(RLIMIT_NPROC, &most) != 0)
                ::_exit(126);
        }
        // An ignored signal stays ignored through execv, whereas a handler would be reset.
        if (setup.hangUpIgnored)
            ::signal(SIGHUP, SIG_IGN);
        ::setenv("TZ", "UTC", 1);
        ::setenv("LC_ALL", setup.locale.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    // The parent's copy of the write end must go, or ReadOutputToTheEnd would not see the end of
    // the pipe after the program has ended.
    if (setup.out.empty()) {
        ::close(out[1]);
        pipe_ = out[0];
    }
    process_ = pid;
    started_ = true;
}

// The pipe is closed before the wait: a program blocked on a full pipe then has its write fail or
// is ended by SIGPIPE, instead of blocking the wait too. A program that does not end by itself
// keeps the destructor waiting.
StartedProgram::~StartedProgram() {
    if (pipe_ >= 0)
        ::close(static_cast<int>(pipe_));
    if (started_ && !ended_)
        Wait();
}

// Also returns when the program has closed its end without writing, as poll reports that too. A
// signal to this process only restarts the wait.
void StartedProgram::WaitForOutput() const {
    pollfd ready{static_cast<int>(pipe_), POLLIN, 0};
    while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
}

std::string StartedProgram::ReadOutputToTheEnd() {
    std::string out;
    char chunk[65536];
    for (ssize_t n; (n = ::read(static_cast<int>(pipe_), chunk, sizeof chunk)) != 0;) {
        if (n > 0)
            out.append(chunk, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    return out;
}

bool StartedProgram::Send(Signal signal) const {
    return ::kill(static_cast<pid_t>(process_), SignalNumber(signal)) == 0;
}

// WNOWAIT leaves the ended child uncollected, so that Wait can still get its status. With WNOHANG,
// si_pid stays 0 while the program runs. A failing waitid, as after Wait, counts as ended.
bool StartedProgram::HasEnded() const {
    siginfo_t ended{};
    return ::waitid(P_PID, static_cast<id_t>(process_), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           ended.si_pid == static_cast<pid_t>(process_);
}

// HasEnded does not collect the child, so its process id cannot pass to another process between
// the check and the signal.
void StartedProgram::SignalUntilEnded(Signal signal) const {
    while (!HasEnded()) {
        Send(signal);
        pollfd none{-1, 0, 0};
        ::poll(&none, 1, 1); // the program's turn to handle it
    }
}

// A child can be collected only once, so the result is kept for later calls.
ChildEnd StartedProgram::Wait() {
    if (!ended_) {
        int status = 0;
        ::waitpid(static_cast<pid_t>(process_), &status, 0);
        ended_ = Ended(status);
    }
    return *ended_;
}

namespace {

// The biggest of the files of /proc/PROCESS/fd below `folder` with no name.
std::int64_t BiggestUnnamedFile(const std::string& process, const std::string& folder) {
    namespace fs = std::filesystem;
    std::int64_t biggest = 0;
    std::error_code gone;
    // Descriptors may be closed while they are being listed; an entry whose link or size can no
    // longer be read is passed over through `gone`.
    for (const auto& fd : fs::directory_iterator("/proc/" + process + "/fd", gone)) {
        const std::string link = fs::read_symlink(fd.path(), gone).string();
        // The kernel shows an open file without a name as its old path with " (deleted)" behind
        // it. `folder` is compared as text, so it must be written as the kernel does, with links
        // resolved.
        if (!gone && link.rfind(folder, 0) == 0 && link.find(" (deleted)") != std::string::npos) {
            // The size is asked through the entry in /proc, which leads to the open file even
            // though its path is gone.
            const auto size = fs::file_size(fd.path(), gone);
            if (!gone)
                biggest = std::max(biggest, static_cast<std::int64_t>(size));
        }
    }
    return biggest;
}

} // namespace

std::int64_t StartedProgram::BiggestUnnamedFileBelow(const std::string& folder) const {
    return BiggestUnnamedFile(std::to_string(process_), folder);
}

std::int64_t BiggestUnnamedFileHeldBelow(const std::string& folder) {
    return BiggestUnnamedFile("self", folder);
}

} // namespace mirvex::test

namespace mirvex::test {

HeldTestFolder::HeldTestFolder(const std::string& path)
    : held_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

HeldTestFolder::~HeldTestFolder() {
    if (held_ >= 0)
        ::close(static_cast<int>(held_));
}

HeldTestFolder::HeldTestFolder(HeldTestFolder&& other) noexcept
    : held_(std::exchange(other.held_, -1)) {}

// The descriptor held before passes to `other` and is closed when that one is destroyed.
HeldTestFolder& HeldTestFolder::operator=(HeldTestFolder&& other) noexcept {
    std::swap(held_, other.held_);
    return *this;
}

bool HeldTestFolder::Valid() const {
    return held_ >= 0;
}

HeldTestFolder HeldTestFolder::Sub(const std::string& name, bool make) const {
    HeldTestFolder sub;
    const int fd = static_cast<int>(held_);
    // The result is not looked at: a folder already there is fine, and any other failure shows
    // when openat fails below.
    if (make)
        (void)::mkdirat(fd, name.c_str(), 0755);
    // Opening relative to the held descriptor passes a single name to the system, however deep the
    // folder lies. O_NOFOLLOW makes a link fail, which leaves `sub` invalid.
    sub.held_ = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return sub;
}

bool HeldTestFolder::Write(const std::string& name, const std::string& content,
                           std::int64_t lastWrite) const {
    const int fd = ::openat(static_cast<int>(held_), name.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool done = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
    // Dated after the write, which would otherwise set the time anew. -1 stands for no date.
    if (lastWrite != -1) {
        const struct timespec times[2] = {{lastWrite, 0}, {lastWrite, 0}};
        done = ::futimens(fd, times) == 0 && done;
    }
    ::close(fd);
    return done;
}

std::string HeldTestFolder::Read(const std::string& name) const {
    const int fd = ::openat(static_cast<int>(held_), name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(missing)";
    // At most 64 bytes are given back; an empty file gives "".
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n < 0 ? "(unread)" : std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace mirvex::test
