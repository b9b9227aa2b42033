// The temporary files of copies: their names, their locks, their removal
// after an interrupted copy, and on a request to stop.

#include "temporary_files.h"

#include "copy_moments.h"
#include "entry_name.h"
#include "file_system.h"
#include "native_handle.h"
#include "nt_files.h"
#include "trash.h"
#include "wide_text.h"

#include <bcrypt.h>
#include <ntstatus.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace mirvex::platform {

namespace {

constexpr char kMarker[] = ".mirvex-";
constexpr std::size_t kMarkerLength = sizeof kMarker - 1;
constexpr std::size_t kSuffixLength = 16; // hexadecimal digits
// Windows allows 255 UTF-16 units in a name; 255 bytes of UTF-8 never hold
// more, so names are cut as on POSIX.
constexpr std::size_t kLongestName = 255;

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::uint64_t RandomNumber() {
    std::uint64_t value = 0;
    if (BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                                         BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return value;
    static std::atomic<std::uint64_t> counter{0};
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    return (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^
           static_cast<std::uint64_t>(now.QuadPart) ^ (++counter * 0x9E3779B97F4A7C15ULL);
}

// At most `length` bytes of a name, never cut inside a UTF-8 character.
std::string ShortenedName(const std::string& name, std::size_t length) {
    if (name.size() <= length)
        return name;
    std::size_t end = length;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

// Marks the open file for deletion when its last handle closes, or takes
// the mark back.
NTSTATUS MarkForDeletion(HANDLE file, bool deleted) {
    FILE_DISPOSITION_INFORMATION disposition{};
    disposition.DoDeleteFile = deleted ? TRUE : FALSE;
    IO_STATUS_BLOCK io{};
    return ::NtSetInformationFile(file, &io, &disposition, sizeof disposition,
                                  FileDispositionInformation);
}

// The temporary file of the copy in progress, for a request to stop that
// comes on another thread: it is marked for deletion again before the
// program ends, unless it has been renamed into place meanwhile. The lock
// keeps the two apart.
struct InFlight {
    std::mutex lock;
    HANDLE file = nullptr;
};
InFlight gInFlight;

void NoteInFlight(HANDLE file) {
    const std::lock_guard<std::mutex> hold(gInFlight.lock);
    gInFlight.file = file;
}

void ClearInFlight(HANDLE file) {
    const std::lock_guard<std::mutex> hold(gInFlight.lock);
    if (gInFlight.file == file)
        gInFlight.file = nullptr;
}

} // namespace

std::string TemporaryNameFor(const std::string& name) {
    char suffix[kSuffixLength + 1];
    std::snprintf(suffix, sizeof suffix, "%016llx",
                  static_cast<unsigned long long>(RandomNumber()));
    return "." + ShortenedName(name, kLongestName - 1 - kMarkerLength - kSuffixLength) + kMarker +
           suffix;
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

DWORD TemporaryFile::Create(HANDLE folder, const std::string& forName) {
    folder_ = folder;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Others may read it (to test its lock) and rename it, never write.
        const NTSTATUS status = OpenRelative(
            folder, Wide(TemporaryNameFor(forName)), GENERIC_READ | GENERIC_WRITE | DELETE,
            FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_CREATE, FILE_NON_DIRECTORY_FILE, file_);
        if (status == STATUS_OBJECT_NAME_COLLISION)
            continue;
        if (!NT_SUCCESS(status))
            return Win32ErrorOf(status);
        OVERLAPPED whole{};
        (void)::LockFileEx(file_.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
        const NTSTATUS marked = MarkForDeletion(file_.Get(), true);
        if (!NT_SUCCESS(marked)) {
            file_.Reset();
            return Win32ErrorOf(marked);
        }
        NoteInFlight(file_.Get());
        return 0;
    }
    return ERROR_ALREADY_EXISTS;
}

DWORD TemporaryFile::ReplaceTarget(const std::string& target, bool targetExists) {
    const std::wstring name = Wide(target);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    // A file that appeared there since it was found missing was never
    // compared: it is not replaced.
    rename->ReplaceIfExists = targetExists ? TRUE : FALSE;
    rename->RootDirectory = folder_;
    rename->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.data(), rename->FileNameLength);

    AtCopyMoment(CopyMoment::Named);
    const std::lock_guard<std::mutex> hold(gInFlight.lock);
    NTSTATUS status = MarkForDeletion(file_.Get(), false);
    if (NT_SUCCESS(status)) {
        IO_STATUS_BLOCK io{};
        status = ::NtSetInformationFile(file_.Get(), &io, rename, static_cast<ULONG>(buffer.size()),
                                        FileRenameInformation);
        if (!NT_SUCCESS(status))
            (void)MarkForDeletion(file_.Get(), true);
    }
    if (!NT_SUCCESS(status))
        return Win32ErrorOf(status);
    gInFlight.file = nullptr; // the file is the destination now
    file_.Reset();
    return 0;
}

TemporaryFile::~TemporaryFile() {
    ClearInFlight(file_.Get());
    // Still marked for deletion: it goes with its handle.
}

TemporaryFileState ClearStaleTemporary(const FolderHandle& folder, const std::string& name) {
    if (!folder.Valid() || !IsTemporaryName(name) || !IsEntryName(name))
        return TemporaryFileState::NotRemoved;
    WinHandle opened;
    const NTSTATUS status =
        OpenRelative(WinHandle::FromInteger(NativeHandleAccess::Handle(folder)), Wide(name),
                     FILE_READ_DATA | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                     FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, opened);
    // Marked for deletion: its writer holds it still.
    if (status == STATUS_DELETE_PENDING)
        return TemporaryFileState::InUse;
    if (!NT_SUCCESS(status))
        return TemporaryFileState::NotRemoved;
    const auto facts = FactsOf(opened.Get());
    if (!facts || !facts->IsFile())
        return TemporaryFileState::NotRemoved;
    OVERLAPPED whole{};
    if (!::LockFileEx(opened.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                      MAXDWORD, MAXDWORD, &whole))
        return ::GetLastError() == ERROR_LOCK_VIOLATION ? TemporaryFileState::InUse
                                                        : TemporaryFileState::NotRemoved;
    // The very file whose lock we hold goes to the trash, not one renamed
    // there since: a user's own file may bear such a name.
    TrashPlace place(folder, name);
    if (!place.Reserved() || !place.MoveIn(&facts->identity).Done())
        return TemporaryFileState::NotRemoved;
    place.Confirm();
    return TemporaryFileState::Removed;
}

namespace {

// The front end's own handling of an interrupt, when it has one.
std::atomic<InterruptHandler> gOnInterrupt{nullptr};

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT) {
        if (const InterruptHandler handler = gOnInterrupt.load()) {
            handler();
            return TRUE;
        }
    }
    // Ctrl+Break, a closed console, a logoff or a shutdown end at once.
    EndNowRemovingTemporary(static_cast<unsigned>(STATUS_CONTROL_C_EXIT));
}

} // namespace

// A program started with Ctrl+C ignored (a process group of its own, or a
// parent that ignores it) is never told of one: the system keeps that
// setting, and the handler does not change it.
void EndCleanlyOnStopRequests(InterruptHandler onInterrupt) {
    gOnInterrupt.store(onInterrupt);
    static const bool installed = ::SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
    (void)installed;
}

// Windows programs that end for Ctrl+C end with STATUS_CONTROL_C_EXIT, as
// the system ends them itself.
void EndForInterrupt() {
    EndNowRemovingTemporary(static_cast<unsigned>(STATUS_CONTROL_C_EXIT));
}

void EndNowRemovingTemporary(unsigned status) {
    {
        const std::lock_guard<std::mutex> hold(gInFlight.lock);
        if (gInFlight.file != nullptr)
            (void)MarkForDeletion(gInFlight.file, true);
        // Ended with the lock held: no rename can slip in before the end.
        ::TerminateProcess(::GetCurrentProcess(), status);
    }
    ::ExitProcess(status); // not reached
}

} // namespace mirvex::platform
