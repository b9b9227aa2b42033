/*
 * Answers the tests' requests with Win32 calls, and with a fixed false, -1, empty or no result
 * where Lacking names a reason to skip. Paths come in as UTF-8 and pass through LongPath on their
 * way to the file calls, so that long ones work as well. StartedProgram builds a command line and
 * an environment block, starts the program with inherited output handles, and keeps the process
 * handle and the pipe's read end until it is destroyed. A HeldTestFolder holds no handle here: it
 * remembers a whole path, and its `held_` merely marks whether that path was found to be a folder.
 */
#include "test_system.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>

#include <windows.h>

namespace mirvex::test {

namespace {

// Asks for the length first and converts on the second call. The length of `text` is passed, so no
// closing zero is counted: the two bytes of "é" give one unit. Empty text is answered beforehand,
// because the call fails on a length of 0.
std::wstring Wide(const std::string& text) {
    if (text.empty())
        return {};
    const int units =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          units);
    return wide;
}

// The way back from Wide, with the same two calls and the same case for empty text.
std::string Utf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                            nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                          bytes, nullptr, nullptr);
    return text;
}

// The \\?\ form of an absolute path, so that no call stops at MAX_PATH;
// '/' becomes '\', which that form takes literally.
std::wstring LongPath(const std::string& path) {
    std::wstring wide = Wide(path);
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    // A drive path such as C:/t/a becomes \\?\C:\t\a.
    if (wide.size() >= 2 && wide[1] == L':')
        return L"\\\\?\\" + wide;
    // Must be tested before the share below: this form begins with two backslashes too, and would
    // get a second prefix.
    if (wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    // A share has its own long form: \\server\share becomes \\?\UNC\server\share, with the two
    // leading backslashes dropped.
    if (wide.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + wide.substr(2);
    // A relative path has no long form and goes as it is, with its slashes turned.
    return wide;
}

// Opens what `path` names itself, a link or a folder too, with `access`.
HANDLE OpenItself(const std::string& path, DWORD access) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, and
    // FILE_FLAG_OPEN_REPARSE_POINT stops it from following a link. Sharing everything keeps this
    // handle from barring others from reading, writing or deleting the file.
    return ::CreateFileW(
        LongPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Whether this runs under wine, which exports its own version from ntdll.
bool UnderWine() {
    // ntdll is loaded in every Windows process, so its handle is only looked up: nothing is
    // loaded, and nothing has to be freed.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

const char* const kNoChildCopies =
    "Windows makes no copy of a running process (no fork): the test's child cannot be made";

} // namespace

// Most answers are the same on Windows and under wine; the needs that ask UnderWine are met by
// Windows itself. There is no default case, so a compiler can warn when a new Need has no answer
// here.
std::string Lacking(Need need) {
    switch (need) {
    case Need::SymbolicLinks:
        return "wine makes no symbolic links (CreateSymbolicLinkW makes nothing), and its Unix "
               "links look like plain files";
    case Need::Fifos:
        return "Windows has no named pipes in a folder";
    case Need::PermissionBits:
        return "Windows files have no POSIX mode bits nor umask";
    case Need::OtherUsers:
        return "acting as another user, or giving a file to one, is not available under wine";
    case Need::ChildProcesses:
        return kNoChildCopies;
    case Need::Signals:
        return "Windows programs get no POSIX signals";
    case Need::FileSizeLimit:
        return "Windows has no limit on the size of the files a process writes";
    case Need::OpenFileCount:
        return "the number of handles a process holds is not counted here";
    case Need::FolderWatch:
        return "no watch on a folder's closings (inotify) on Windows";
    case Need::ProcessFiles:
        return "another process's open files cannot be listed here";
    case Need::TimeZoneChange:
        return "the C library of Windows takes no POSIX time zone (TZ) while running";
    case Need::SparseCopies:
        return "the copy on Windows writes every byte: holes are not kept";
    case Need::DesktopTrash:
        return "the desktop trash's layout is not Windows's";
    case Need::ProtectedHardLinks:
        return "protected hard links are a Linux setting";
    case Need::WideLongestNames:
        return UnderWine() ? "wine keeps a name on a Linux file system, whose longest name is "
                             "255 bytes of UTF-8 (85 Chinese characters), not 255 UTF-16 units"
                           : "";
    case Need::LocaleFromEnvironment:
        return "Windows takes the regional settings from the user's settings, not from LC_ALL";
    case Need::UnnamedFiles:
        return "a Windows file being written has a name (a temporary one, marked to go)";
    case Need::CaseSensitiveNames:
        return "names that differ only in case are one name on Windows";
    case Need::AnyNameBytes:
        return "a Windows name is UTF-16 text without control characters: it cannot hold a line "
               "break, an escape or bytes that are not UTF-8";
    case Need::DeeperThanLongestPath:
        return UnderWine() ? "wine keeps every file at a Unix path, which stops at 4096 bytes, "
                             "short of Windows's longest path"
                           : "";
    case Need::HandlesFollowRenames:
        return UnderWine() ? "wine keeps the Unix path a handle was opened by: a held folder "
                             "renamed or swapped away is not followed by its handle"
                           : "";
    }
    return "";
}

std::size_t LongestNameUnits() {
    return 255; // UTF-16 units, on NTFS as on wine
}

std::string LongestName(char unit) {
    return std::string(LongestNameUnits(), unit);
}

// `wideCharacter` must take one UTF-16 unit for the result to have the right length. A Chinese
// character of three bytes gives 255 units in 765 bytes; a character that needs two units would
// give 510.
std::string LongestWideName(const std::string& wideCharacter, char) {
    std::string name;
    for (std::size_t i = 0; i < LongestNameUnits(); ++i)
        name += wideCharacter;
    return name;
}

char Separator() {
    return '\\';
}

std::int32_t LastWriteStepNs() {
    return 100; // a FILETIME counts 100 ns
}

std::string ErrorText(SystemError error) {
    DWORD code = ERROR_SUCCESS;
    switch (error) {
    case SystemError::NoSuchEntry:
        code = ERROR_FILE_NOT_FOUND;
        break;
    case SystemError::NotAFolder: // a file on the way leaves the path unfound
        code = ERROR_PATH_NOT_FOUND;
        break;
    case SystemError::AlreadyThere:
        code = ERROR_ALREADY_EXISTS;
        break;
    case SystemError::AccessDenied:
        code = ERROR_ACCESS_DENIED;
        break;
    }
    // In the user's language where the system has it, else its own.
    for (const DWORD language :
         {static_cast<DWORD>(::GetUserDefaultUILanguage()),
          static_cast<DWORD>(MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)), DWORD{0}}) {
        // FormatMessageW allocates the text itself and stores its address here, which is why the
        // pointer is passed under a cast. The words are copied before LocalFree gives the buffer
        // back.
        wchar_t* words = nullptr;
        const DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, language, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
        // No message in this language: the next one is tried, and "" is the result when none has
        // it.
        if (length == 0)
            continue;
        std::wstring text(words, length);
        ::LocalFree(words);
        // As the log quotes them: without the closing full stop.
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' ||
                                 text.back() == L' ' || text.back() == L'.'))
            text.pop_back();
        return Utf8(text);
    }
    return "";
}

std::string AnyLengthPath(const std::string& path) {
    if (path.rfind("\\\\", 0) == 0 || path.size() < 3 || path[1] != ':')
        return path; // already in that form, a share's path, or relative
    return "\\\\?\\" + SystemPath(path);
}

std::string SystemPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

bool IsSuperuser() {
    return false;
}

unsigned UserId() {
    return 0;
}

bool MakeSymbolicLink(const std::string&, const std::string&) {
    return false;
}

bool MakeFifo(const std::string&) {
    return false;
}

bool MakeHardLink(const std::string& existing, const std::string& at) {
    // CreateHardLinkW takes the new name first and the existing file second, the other way round
    // from this helper.
    return ::CreateHardLinkW(LongPath(at).c_str(), LongPath(existing).c_str(), nullptr) != FALSE;
}

bool SetPermissionBits(const std::string&, unsigned) {
    return false;
}

bool MakeFolderWithBits(const std::string&, unsigned) {
    return false;
}

bool GiveToUser(const std::string&, unsigned, unsigned) {
    return false;
}

bool SetLastWrite(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds) {
    const HANDLE file = OpenItself(path, FILE_WRITE_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // 100 ns steps since 1601.
    const std::uint64_t ticks = static_cast<std::uint64_t>(seconds + 11644473600LL) * 10000000ULL +
                                static_cast<std::uint64_t>(nanoseconds / 100);
    // The count is split into the two 32-bit halves of a FILETIME. Second 0 of 1970 is
    // 116444736000000000 ticks, and 150 nanoseconds add one tick, the rest being dropped.
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    // The creation time is left as it is by the null pointer; the access and write times both get
    // the new one.
    const bool set = ::SetFileTime(file, nullptr, &time, &time) != FALSE;
    ::CloseHandle(file);
    return set;
}

unsigned SetUmask(unsigned) {
    return 0;
}

FileNumber FileNumberOf(const std::string& path) {
    const HANDLE file = OpenItself(path, FILE_READ_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    FileNumber number;
    if (::GetFileInformationByHandle(file, &info)) {
        // The number comes in two halves: high 1 and low 2 give 4294967298. If the file's
        // information cannot be read, both fields keep their 0.
        number.number = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        number.links = info.nNumberOfLinks;
    }
    ::CloseHandle(file);
    return number;
}

std::int64_t BytesOnDisk(const std::string& path) {
    DWORD high = 0;
    const DWORD low = ::GetCompressedFileSizeW(LongPath(path).c_str(), &high);
    // The value that signals failure can also be the low half of a real size, such as 0x1FFFFFFFF;
    // only the last error tells the two apart.
    if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR)
        return -1;
    return static_cast<std::int64_t>((std::uint64_t{high} << 32) | low);
}

bool OnDifferentFileSystems(const std::string& path1, const std::string& path2) {
    // File systems are told apart by the serial numbers of their volumes. A path that cannot be
    // opened or read ends the comparison with false.
    DWORD serials[2] = {};
    const std::string* paths[2] = {&path1, &path2};
    for (int i = 0; i < 2; ++i) {
        const HANDLE file = OpenItself(*paths[i], FILE_READ_ATTRIBUTES);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        BY_HANDLE_FILE_INFORMATION info{};
        const bool read = ::GetFileInformationByHandle(file, &info) != FALSE;
        ::CloseHandle(file);
        if (!read)
            return false;
        serials[i] = info.dwVolumeSerialNumber;
    }
    return serials[0] != serials[1];
}

std::string JournalsVariable() {
    return "LOCALAPPDATA";
}

std::string JournalsFolderBelow(const std::string& value) {
    return value + "\\Mirvex";
}

// Both the C library's copy of the environment (getenv) and the system's
// (what the platform layer and child processes read).
void SetEnvironment(const std::string& name, const std::string& value) {
    ::_putenv_s(name.c_str(), value.c_str());
    ::SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
}

// Both copies of the environment are changed, as in SetEnvironment. An empty value removes the
// variable from the C library's copy, a null pointer from the system's.
void UnsetEnvironment(const std::string& name) {
    ::_putenv_s(name.c_str(), "");
    ::SetEnvironmentVariableW(Wide(name).c_str(), nullptr);
}

void ApplyTimeZone() {
    ::_tzset();
}

std::tm LocalTime(std::time_t when) {
    std::tm local{};
    ::localtime_s(&local, &when);
    return local;
}

int OpenFileCount() {
    return -1;
}

bool WithSpareDescriptors(int, const std::function<void()>&) {
    return false;
}

std::string OutOfDescriptorsText() {
    return "";
}

std::int64_t BiggestUnnamedFileHeldBelow(const std::string&) {
    return -1;
}

FolderClosings::FolderClosings(const std::vector<std::string>&) {}

FolderClosings::~FolderClosings() = default;

// Nothing is watched here, so the wait fails at once instead of running into a time limit.
bool FolderClosings::AwaitAll() {
    return false;
}

FileSizeLimit::FileSizeLimit(std::int64_t) {}

FileSizeLimit::~FileSizeLimit() = default;

int SignalNumber(Signal signal) {
    // The numbers POSIX gives them, for the tests that name them.
    switch (signal) {
    case Signal::Interrupt:
        return 2;
    case Signal::Terminate:
        return 15;
    case Signal::HangUp:
        return 1;
    case Signal::Kill:
        return 9;
    case Signal::FileSizeExceeded:
        return 25;
    }
    return 0;
}

// The exit code is 128 plus the signal's number, as shells report such an end: Terminate gives
// 143, Kill gives 137.
void RaiseSignal(Signal signal) {
    // An end with no clean-up of any kind, as a signal's would be.
    ::TerminateProcess(::GetCurrentProcess(), 128 + static_cast<UINT>(SignalNumber(signal)));
}

std::optional<ChildEnd> RunInChild(const std::function<void()>&) {
    return std::nullopt;
}

// Ends without exit handlers or the destructors of static objects, as _exit does on POSIX.
void EndThisProcess(int status) {
    std::_Exit(status);
}

void LimitFileSizeOrDie(std::int64_t) {}

std::optional<ChildEnd> StopChildUnderWay(const std::function<void(const std::function<void()>&)>&,
                                          Signal) {
    return std::nullopt;
}

// Windows locks belong to a handle: another handle of this process holds
// the lock as another process would.
bool WhileLockedElsewhere(const std::string& path, const std::function<void()>& during) {
    const HANDLE file = ::CreateFileW(LongPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Zeroed, it puts the start of the range at byte 0; the two MAXDWORD halves give the longest
    // possible length, so the whole file is covered. The unlocking has to name the same range.
    OVERLAPPED whole{};
    // LOCKFILE_FAIL_IMMEDIATELY makes a file that someone else has locked give false at once,
    // without waiting and without running `during`.
    const bool locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                     MAXDWORD, MAXDWORD, &whole) != FALSE;
    if (locked) {
        during();
        ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    }
    ::CloseHandle(file);
    return locked;
}

namespace {

// One argument as the C library of Windows splits a command line back.
std::wstring Quoted(const std::wstring& arg) {
    // An argument without blanks or quotes goes as it is, backslashes included. An empty one must
    // be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring quoted = L"\"";
    // What a run of backslashes means depends on the character after it, so the run is counted and
    // written only once that character is known.
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote each backslash is doubled and one more escapes the quote itself, so one
        // backslash and a quote become three backslashes and a quote. Before another character the
        // run is written unchanged.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// This process's environment with TZ=UTC and LC_ALL=`locale`.
std::wstring ChildEnvironment(const std::string& locale) {
    std::wstring block;
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        // The block is a row of strings, each ended by a zero, and an empty string closes it. The
        // step goes over the text and its zero.
        for (const wchar_t* at = strings; *at != L'\0'; at += std::wcslen(at) + 1) {
            const std::wstring entry = at;
            // The old values are left out, since the new ones are added at the end and a name
            // should not stand in the block twice.
            if (entry.rfind(L"TZ=", 0) != 0 && entry.rfind(L"LC_ALL=", 0) != 0)
                block += entry + L'\0';
        }
        ::FreeEnvironmentStringsW(strings);
    }
    // The last zero written here ends the LC_ALL entry; the zero that the wide string keeps behind
    // its own text then closes the block.
    return block + L"TZ=UTC" + L'\0' + L"LC_ALL=" + Wide(locale) + L'\0';
}

// The security attributes make the handle inheritable, without which the child could not write to
// it. An existing file is emptied.
HANDLE InheritedFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return ::CreateFileW(LongPath(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE AsHandle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const Setup& setup) {
    // Requests that cannot be met are refused before a pipe or file is opened, so there is nothing
    // to close on these returns.
    if (setup.user) {
        whyNot_ = "running a program as another user is not available under wine";
        return;
    }
    if (setup.mostProcesses) {
        whyNot_ = "no limit on a user's processes here";
        return;
    }
    HANDLE out = INVALID_HANDLE_VALUE, err = INVALID_HANDLE_VALUE;
    if (setup.out.empty()) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        // CreatePipe makes both ends inheritable, but only the write end is meant for the child;
        // the read end is taken out of the inheritance right after.
        HANDLE readEnd = nullptr;
        if (!::CreatePipe(&readEnd, &out, &inherited, 0)) {
            whyNot_ = "no pipe";
            return;
        }
        ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        pipe_ = reinterpret_cast<std::intptr_t>(readEnd);
    } else {
        out = InheritedFile(setup.out);
    }
    // Remembers whether the error handle was opened here. The process's own standard error is only
    // borrowed and must not be closed at the end.
    const bool ownErr = !setup.err.empty();
    err = ownErr ? InheritedFile(setup.err) : ::GetStdHandle(STD_ERROR_HANDLE);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        whyNot_ = "the program's output files could not be made";
    } else {
        // CreateProcessW may write into the command line, so it is kept in a string that can be
        // changed. The program's path goes first, as the child's argv[0].
        std::wstring commandLine = Quoted(Wide(program));
        for (const std::string& arg : args)
            commandLine += L" " + Quoted(Wide(arg));
        std::wstring environment = ChildEnvironment(setup.locale);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // With this flag the child takes all three standard handles from `startup`, so the input
        // has to be filled in as well.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION started{};
        // Now and then wine fails to make a process at all, with an internal
        // error and nothing run: that start is made once more.
        const auto start = [&] {
            // TRUE lets the child inherit the output handles. CREATE_UNICODE_ENVIRONMENT is needed
            // because the block is made of wide characters.
            return ::CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr,
                                    TRUE, CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr,
                                    &startup, &started);
        };
        if (start() || (::GetLastError() == ERROR_INTERNAL_ERROR && start())) {
            ::CloseHandle(started.hThread);
            // The process handle is kept open: waiting for the program and reading its exit code
            // both need it, even after it has ended.
            process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
            started_ = true;
        } else {
            whyNot_ = "the program did not start (error " + std::to_string(::GetLastError()) + ")";
        }
    }
    // The child has its own copies now: the pipe ends when it ends.
    if (out != INVALID_HANDLE_VALUE)
        ::CloseHandle(out);
    if (ownErr && err != INVALID_HANDLE_VALUE)
        ::CloseHandle(err);
}

StartedProgram::~StartedProgram() {
    // Closed before the wait, so that a program blocked on a full pipe has its write fail and can
    // go on to its end.
    if (pipe_ != -1)
        ::CloseHandle(AsHandle(pipe_));
    if (started_) {
        // Wait uses the process handle, which is therefore closed only afterwards.
        if (!ended_)
            Wait();
        ::CloseHandle(AsHandle(process_));
    }
}

void StartedProgram::WaitForOutput() const {
    // The pipe is looked at every millisecond or so. PeekNamedPipe fails once the write end is
    // closed and the pipe is empty, and that ends the wait as well.
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(AsHandle(pipe_), nullptr, 0, nullptr, &available, nullptr) ||
            available > 0)
            return;
        ::Sleep(1); // the program's turn to write
    }
}

std::string StartedProgram::ReadOutputToTheEnd() {
    std::string out;
    char chunk[65536];
    DWORD n = 0;
    // ReadFile fails when the last write end is closed and everything has been read, which is the
    // normal way out of this loop.
    while (::ReadFile(AsHandle(pipe_), chunk, sizeof chunk, &n, nullptr) && n > 0)
        out.append(chunk, n);
    return out;
}

bool StartedProgram::Send(Signal) const {
    return false;
}

// Returns at once, so a Wait that follows lasts until the program ends by itself.
void StartedProgram::SignalUntilEnded(Signal) const {}

bool StartedProgram::HasEnded() const {
    // A time limit of 0 makes this a mere look: the handle is signalled once the process has
    // ended, and stays so.
    return ::WaitForSingleObject(AsHandle(process_), 0) == WAIT_OBJECT_0;
}

ChildEnd StartedProgram::Wait() {
    if (!ended_) {
        ::WaitForSingleObject(AsHandle(process_), INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(AsHandle(process_), &code);
        ChildEnd end;
        // Every end counts as an exit here, since Windows reports just a code. A program ended by
        // RaiseSignal with Terminate shows as status 143, with signal 0.
        end.exited = true;
        end.status = static_cast<int>(code);
        ended_ = end;
    }
    return *ended_;
}

std::int64_t StartedProgram::BiggestUnnamedFileBelow(const std::string&) const {
    return -1;
}

} // namespace mirvex::test

namespace mirvex::test {

// Windows takes whole paths of any length in their \\?\ form: the folder
// is named by its whole path, checked to be a folder and no link.
HeldTestFolder::HeldTestFolder(const std::string& path) : path_(path) {
    // The attributes are those of the entry itself, not of a link's target, so a link to a folder
    // is seen as a reparse point and refused.
    const DWORD attributes = ::GetFileAttributesW(LongPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        held_ = 0;
}

HeldTestFolder::~HeldTestFolder() = default;

HeldTestFolder::HeldTestFolder(HeldTestFolder&& other) noexcept
    : held_(other.held_), path_(std::move(other.path_)) {
    // Marks the source as invalid, so that its calls do nothing more with the path it has given
    // away.
    other.held_ = -1;
}

HeldTestFolder& HeldTestFolder::operator=(HeldTestFolder&& other) noexcept {
    std::swap(held_, other.held_);
    std::swap(path_, other.path_);
    return *this;
}

bool HeldTestFolder::Valid() const {
    return held_ >= 0;
}

HeldTestFolder HeldTestFolder::Sub(const std::string& name, bool make) const {
    const std::string path =
        path_ + (path_.empty() || path_.back() == '/' || path_.back() == '\\' ? "" : "\\") + name;
    if (make && Valid())
        ::CreateDirectoryW(LongPath(path).c_str(), nullptr);
    // The constructor checks the path, which also shows whether the folder could be made. An
    // invalid folder passes an empty path, which is not found, so its sub-folders are invalid too.
    HeldTestFolder sub(Valid() ? path : std::string());
    return sub;
}

bool HeldTestFolder::Write(const std::string& name, const std::string& content,
                           std::int64_t lastWrite) const {
    if (!Valid())
        return false;
    const std::string path = path_ + "\\" + name;
    const HANDLE file = ::CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool done =
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size();
    ::CloseHandle(file);
    // The date is set by path once the handle is closed, so that the writing cannot change it
    // again. A failed or short write gives false and leaves the file undated.
    return done && (lastWrite == -1 || SetLastWrite(path, lastWrite));
}

std::string HeldTestFolder::Read(const std::string& name) const {
    if (!Valid())
        return "(missing)";
    const HANDLE file = ::CreateFileW(LongPath(path_ + "\\" + name).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(missing)";
    // No more than 64 bytes are read; `n` says how many came, and an empty file gives "".
    char buffer[64];
    DWORD n = 0;
    const bool read = ::ReadFile(file, buffer, sizeof buffer, &n, nullptr) != FALSE;
    ::CloseHandle(file);
    return read ? std::string(buffer, n) : "(unread)";
}

} // namespace mirvex::test
