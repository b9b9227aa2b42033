#pragma once

// What the tests of the engine and of the command line ask of the system
// itself to set a tree or a process up: links, pipes, modes, owners, child
// processes, signals. Each system's file does it its own way; where a
// system (or wine, running the Windows build) cannot, a call says so by its
// result and Lacking() gives the reason for a skipped test.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvex::test {

// What some tests need that not every system gives.
enum class Need {
    SymbolicLinks,  // links a test can plant (wine makes none)
    Fifos,          // named pipes in a folder
    PermissionBits, // a file's mode bits and the umask
    OtherUsers,     // files of another user, and acting as one
    ChildProcesses, // a copy of this process, to kill or stop part-way
    Signals,        // signals sent to a program
    FileSizeLimit,  // a limit on the size of the files a process writes
    OpenFileCount,  // how many files this process holds open
    FolderWatch,    // being told when a folder is closed
    ProcessFiles,   // the files another process holds open
    TimeZoneChange, // another time zone taken up while running
    SparseCopies,   // copies that keep a file's holes
    DesktopTrash,   // the desktop trash's layout of a file system's own trash
    ProtectedHardLinks,
    WideLongestNames,      // the longest name in units that are not bytes (wine stores bytes)
    CaseSensitiveNames,    // "a" and "A" as two names in one folder
    AnyNameBytes,          // names holding control characters, or bytes that are not UTF-8
    DeeperThanLongestPath, // trees deeper than the longest path the system takes
    HandlesFollowRenames,  // a held folder's handle that follows the folder's renaming
    UnnamedFiles,          // files written without a name in any folder
    LocaleFromEnvironment, // regional settings chosen by LC_ALL, as a child is started with
};

// Why this system cannot give `need`, or "" when it can.
std::string Lacking(Need need);
inline bool Can(Need need) {
    return Lacking(need).empty();
}

// Thrown by Require where the system cannot give what a row of a table
// needs, deep in its set-up: the test catches it and skips, saying why.
struct Unavailable {
    std::string why;
};
inline void Require(Need need) {
    if (!Can(need))
        throw Unavailable{Lacking(need)};
}

// Skips the test, saying why, when the system cannot give `need`.
#define MIRVEX_SKIP_WITHOUT(need)                                                                  \
    if (const std::string lacking_ = ::mirvex::test::Lacking(::mirvex::test::Need::need);          \
        !lacking_.empty())                                                                         \
    GTEST_SKIP() << lacking_

// The longest name of a folder entry this system takes, in its own units
// (bytes on POSIX, UTF-16 units on Windows), and a name of that length made
// of `unit` (an ASCII character) repeated.
std::size_t LongestNameUnits();
std::string LongestName(char unit);
// The same, made of a character that takes one unit but several bytes of
// UTF-8 where the system counts units that are not bytes, and `unit` elsewhere.
std::string LongestWideName(const std::string& wideCharacter, char unit);

// `path` in the form the system's calls take at any length: "\\?\" before
// an absolute path on Windows, unchanged elsewhere.
std::string AnyLengthPath(const std::string& path);

// The step of a file's last-write time, in nanoseconds (1 where a time
// keeps every nanosecond).
std::int32_t LastWriteStepNs();

// The path separator the program adds when it joins a folder and a name.
char Separator();
// `path` with every '/' written as that separator: a path as the program
// shows it, from a test's path written with '/'.
std::string SystemPath(std::string path);

// What went wrong, as the system says it in its own words (the C library's
// on POSIX systems, the system's messages on Windows), for the log lines
// that quote it.
enum class SystemError {
    NoSuchEntry,  // a name that is not there
    NotAFolder,   // a file where a folder should be
    AlreadyThere, // a name that is taken
    AccessDenied, // no right to do it
};
std::string ErrorText(SystemError error);

// The user running the tests.
bool IsSuperuser();
unsigned UserId(); // 0 where the system has no numbered users

// Each of these gives true when done, false when it failed or the system
// cannot (see Lacking).
bool MakeSymbolicLink(const std::string& target, const std::string& at);
bool MakeFifo(const std::string& path);
bool MakeHardLink(const std::string& existing, const std::string& at);
bool SetPermissionBits(const std::string& path, unsigned bits);
bool MakeFolderWithBits(const std::string& path, unsigned bits);
bool GiveToUser(const std::string& path, unsigned user, unsigned group);
// The file's date, without following a link.
bool SetLastWrite(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds = 0);
// Sets the umask (no-op where there is none) and gives the one before.
unsigned SetUmask(unsigned mask);

// A file's number on its file system (0 when it cannot be read), and its
// number of names, without following a link.
struct FileNumber {
    std::uint64_t number = 0;
    std::uint64_t links = 0;
};
FileNumber FileNumberOf(const std::string& path);
// What the file takes on its disk, in bytes (-1 when unknown).
std::int64_t BytesOnDisk(const std::string& path);
// Whether the two paths lie on different file systems (false when unknown).
bool OnDifferentFileSystems(const std::string& path1, const std::string& path2);

// The variable that names the folder the journals lie in, and that
// folder below the variable's value.
std::string JournalsVariable();
std::string JournalsFolderBelow(const std::string& value);

// The environment and the time zone.
void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);
void ApplyTimeZone(); // after TZ changed
std::tm LocalTime(std::time_t when);

// How many files this process holds open (-1 where it cannot say).
int OpenFileCount();
// Runs `work` while this process may open only `spare` more files, then
// lets it open as many as before. False, without running `work`, where the
// system sets no such limit (see Need::OpenFileCount).
bool WithSpareDescriptors(int spare, const std::function<void()>& work);
// The system's words for a process that may open no more files.
std::string OutOfDescriptorsText();
// The biggest file below `folder` that this process holds open with no name
// left (-1 where the system cannot say, see Need::ProcessFiles).
std::int64_t BiggestUnnamedFileHeldBelow(const std::string& folder);

// A folder held open, for making and reading trees deeper than the longest
// path, one level at a time.
class HeldTestFolder {
public:
    explicit HeldTestFolder(const std::string& path);
    ~HeldTestFolder();
    HeldTestFolder(HeldTestFolder&& other) noexcept;
    HeldTestFolder& operator=(HeldTestFolder&& other) noexcept;
    HeldTestFolder(const HeldTestFolder&) = delete;
    HeldTestFolder& operator=(const HeldTestFolder&) = delete;

    bool Valid() const;
    // The sub-folder `name` (made first where missing when `make`), never
    // reached through a link.
    HeldTestFolder Sub(const std::string& name, bool make) const;
    // Writes the file `name` whole, dated `lastWrite` (seconds since 1970)
    // when given.
    bool Write(const std::string& name, const std::string& content,
               std::int64_t lastWrite = -1) const;
    // The first bytes of the file `name`: "(missing)" when it does not open,
    // "(unread)" when it cannot be read.
    std::string Read(const std::string& name) const;

private:
    HeldTestFolder() = default;
    std::intptr_t held_ = -1; // a descriptor, where the system has them
    std::string path_;        // the whole path, where it has not
};

// Watches folders from now on for their closing (by anyone, after reading
// them), so that a test can wait until each has been closed once.
class FolderClosings {
public:
    explicit FolderClosings(const std::vector<std::string>& folders);
    ~FolderClosings();
    FolderClosings(const FolderClosings&) = delete;
    FolderClosings& operator=(const FolderClosings&) = delete;
    // Waits until every folder has been closed once since the watch began;
    // false when that did not come within two minutes, or nothing is watched.
    bool AwaitAll();

private:
    int fd_ = -1;
    std::vector<int> watches_;
};

// A limit on the size of the files this process writes, for as long as it
// lives: writes beyond it fail (without the signal that would end the
// process). Set() says whether it is in force.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::int64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return set_; }

private:
    bool set_ = false;
    std::uint64_t saved_ = 0;
    void (*savedHandler_)(int) = nullptr;
};

// Signals, by what they mean.
enum class Signal { Interrupt, Terminate, HangUp, Kill, FileSizeExceeded };
int SignalNumber(Signal signal);
void RaiseSignal(Signal signal);

// How a child process ended.
struct ChildEnd {
    bool exited = false; // by exiting, with `status`; otherwise by `signal`
    int status = -1;
    int signal = 0;
};

// Runs `work` in a child process, a copy of this one, and waits for it. The
// child ends with status 0 when `work` returns. Nothing where the system
// has no such copies (see Need::ChildProcesses).
std::optional<ChildEnd> RunInChild(const std::function<void()>& work);
// Ends this process at once with `status`, as a child does.
[[noreturn]] void EndThisProcess(int status);
// In a child: a file size limit that kills the process, with no core
// file, once a write goes beyond it.
void LimitFileSizeOrDie(std::int64_t bytes);
// Runs `work` in a child process and sends it `signal` once the child has
// called the function it is given (once it is under way).
std::optional<ChildEnd>
StopChildUnderWay(const std::function<void(const std::function<void()>& underWay)>& work,
                  Signal signal);
// Runs `during` while another holder (another process, or another handle
// where locks belong to handles) holds an exclusive lock on the file at
// `path`, as a copy in progress does. False when the lock was not taken.
bool WhileLockedElsewhere(const std::string& path, const std::function<void()>& during);

// A program started with its standard output going into a pipe that this
// process reads, or into a file, and its error output into a file, with TZ
// set to UTC and LC_ALL to C (or the locale it is given).
class StartedProgram {
public:
    struct Setup {
        std::string out;              // a file; empty: a pipe read through Output()
        std::string err;              // a file; empty: this process's own
        std::optional<unsigned> user; // run as this user (the superuser only)
        bool hangUpIgnored = false;   // started as `nohup` starts it
        std::string locale = "C";     // LC_ALL
        // The most processes and threads its user may have (RLIMIT_NPROC),
        // which binds any user but the superuser; not on every system.
        std::optional<unsigned> mostProcesses;
    };
    StartedProgram(const std::string& program, const std::vector<std::string>& args,
                   const Setup& setup);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool Started() const { return started_; }
    const std::string& WhyNot() const { return whyNot_; }

    // Waits until the pipe has something to read, without reading it.
    void WaitForOutput() const;
    // Reads the pipe to its end.
    std::string ReadOutputToTheEnd();
    // Sends `signal` (false where signals cannot be sent, see Need::Signals);
    // SignalUntilEnded sends it again and again until the program has ended.
    bool Send(Signal signal) const;
    void SignalUntilEnded(Signal signal) const;
    // Whether it has ended, without waiting.
    bool HasEnded() const;
    // Waits for its end.
    ChildEnd Wait();
    // The biggest file below `folder` that it holds open with no name left
    // (-1 where the system cannot say, see Need::ProcessFiles).
    std::int64_t BiggestUnnamedFileBelow(const std::string& folder) const;

private:
    bool started_ = false;
    std::string whyNot_;
    std::intptr_t process_ = -1; // a process id, or a process handle
    std::intptr_t pipe_ = -1;    // the pipe's end this process reads
    std::optional<ChildEnd> ended_;
};

} // namespace mirvex::test
