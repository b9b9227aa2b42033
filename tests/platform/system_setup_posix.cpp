// The trees of the contract tests, set up with the POSIX calls that make
// them: FIFOs, modes, owners, and an unprivileged user.

#include "system_setup.h"

#include "ordinary_user.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvex::contract {

namespace {

void ChangeMode(const std::string& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot change the mode of " + path);
}

} // namespace

bool MakeOtherEntry(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

std::optional<std::string> WhyAccessCannotBeRestricted() {
    return test::WhyNoOrdinaryUser();
}

void MakeFolderUnlistable(const std::string& path) {
    ChangeMode(path, 0311); // search, but no reading, for everyone
}

void MakeFileUnreadable(const std::string& path) {
    ChangeMode(path, 0200);
}

std::string WithoutPrivileges(const std::string& treeRoot,
                              const std::function<std::string()>& work) {
    ChangeMode(treeRoot, 0755); // a fresh temporary folder is its creator's alone
    return test::AsOrdinaryUser(work);
}

void LetOthersWrite(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot look at " + path);
    ChangeMode(path, (st.st_mode & 07777) | S_IWGRP | S_IWOTH);
}

bool GiveToAnotherUser(const std::string& path) {
    return ::geteuid() == 0 && ::chown(path.c_str(), test::kOrdinaryUser, test::kOrdinaryUser) == 0;
}

void BlockTrash(const test::PrivateUserFolders& user) {
    // A file where the trash folder would be made.
    std::filesystem::create_directories(std::filesystem::path(user.Trash()).parent_path());
    std::ofstream(user.Trash()) << "not a trash";
    if (!std::ifstream(user.Trash()))
        throw std::runtime_error("cannot block " + user.Trash());
}

// A folder held by its descriptor is the folder itself, whatever its path.
std::optional<std::string> WhyHeldFoldersKeepTheirOldPath() {
    return std::nullopt;
}

// Paths are taken one level at a time from a held folder (openat), so
// PATH_MAX limits a single call only.
std::optional<std::size_t> RoomForPathsBelow(const std::string&) {
    return std::nullopt;
}

// The token of a file kept in a desktop trash is its path there.
std::string PathOfKept(const platform::KeptFile& kept) {
    return kept.text;
}

platform::KeptFile KeptFileAt(const std::string& path) {
    return platform::KeptFile{path};
}

struct WaitingFifoWriter::State {
    std::string path;
    std::string message;
    int watch = -1; // an inotify descriptor watching the FIFO
    std::thread writer;
    bool seenOpen = false;
};

WaitingFifoWriter::WaitingFifoWriter(const std::string& path, const std::string& message)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    s.message = message;
    s.watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (s.watch < 0 || ::inotify_add_watch(s.watch, path.c_str(), IN_OPEN | IN_ACCESS) < 0) {
        whyNot_ = std::string("cannot watch the FIFO: ") + std::strerror(errno);
        return;
    }
    s.writer = std::thread([&s] {
        // A reader that has gone again leaves the writer a broken pipe,
        // not an end of the whole test program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = ::open(s.path.c_str(), O_WRONLY | O_CLOEXEC); // waits for a reader
        if (fd < 0)
            return;
        (void)!::write(fd, s.message.data(), s.message.size());
        ::close(fd);
    });
}

bool WaitingFifoWriter::OpenedByAnyone() {
    State& s = *state_;
    alignas(inotify_event) char events[4096];
    while (::read(s.watch, events, sizeof events) > 0)
        s.seenOpen = true;
    return s.seenOpen;
}

std::string WaitingFifoWriter::TakeMessage() {
    State& s = *state_;
    if (!s.writer.joinable())
        return "";
    std::string read;
    if (OpenedByAnyone()) {
        // The writer may have gone already: a reader that does not wait
        // wakes it if it still waits, and takes whatever is left.
        const int fd = ::open(s.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        s.writer.join();
        char buffer[256];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            read.append(buffer, static_cast<std::size_t>(n));
        if (fd >= 0)
            ::close(fd);
        return read;
    }
    // The reader it waits for: the two opens meet whichever comes first.
    const int fd = ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[256];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        read.append(buffer, static_cast<std::size_t>(n));
    if (fd >= 0)
        ::close(fd);
    s.writer.join();
    return read;
}

WaitingFifoWriter::~WaitingFifoWriter() {
    if (state_->writer.joinable())
        (void)TakeMessage();
    if (state_->watch >= 0)
        ::close(state_->watch);
}

} // namespace mirvex::contract
