// The journals on Windows: files of %LOCALAPPDATA%\Mirvex, the user's
// alone, opened relative to that folder held open. The trash of the
// volume, Trash\, lives beside them and is no journal: only regular files
// are listed.
//
// A journal is locked with LockFileEx while it is held, on one byte far
// beyond any journal's end (Windows' locks are mandatory: a lock on the
// content would keep others from reading it). Its holder shares it for
// reading and writing only, so no one renames or removes it meanwhile.

#include "journal_store.h"

#include "file_system.h"
#include "nt_files.h"
#include "own_security.h"
#include "relative_names.h"
#include "user_folders.h"
#include "wide_text.h"
#include "win_handle.h"

#include <algorithm>

namespace mirvex::platform {

namespace {

constexpr ACCESS_MASK kJournalAccess =
    FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES | READ_CONTROL | DELETE;
constexpr ULONG kJournalShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kLockLow = 0xFFFFFFFE;
constexpr DWORD kLockHigh = 0x3FFFFFFF;

// Whether the lock was taken; `busy` when someone else holds it.
bool TryLock(HANDLE file, bool* busy = nullptr) {
    OVERLAPPED at{};
    at.Offset = kLockLow;
    at.OffsetHigh = kLockHigh;
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return true;
    if (busy != nullptr)
        *busy = ::GetLastError() == ERROR_LOCK_VIOLATION;
    return false;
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

// The folder of the journals, held open as itself (a reparse point there is
// not followed); nothing when it is missing or is no folder.
WinHandle FolderOfJournals(DWORD& error) {
    return OpenProfileFolder(JournalFolder(), error);
}

// The folder of the journals, held open, when it is the user's own; every
// journal is then opened relative to it, so that the folder checked is the
// folder used.
WinHandle OwnFolder(JournalFile::Result& result, std::string& detail) {
    DWORD error = ERROR_SUCCESS;
    WinHandle folder = FolderOfJournals(error);
    if (!folder.Valid()) {
        result = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                     ? JournalFile::Result::Missing
                     : JournalFile::Result::Failed;
        detail = WinErrorText(error);
        return folder;
    }
    result = ResultOf(OwnershipOf(folder.Get()));
    if (result != JournalFile::Result::Opened) {
        detail = WinErrorText(ERROR_ACCESS_DENIED);
        folder.Reset();
    }
    return folder;
}

} // namespace

std::string JournalFolder() {
    return ProgramDataFolder();
}

std::optional<Ownership> JournalFolderOwnership() {
    DWORD error = ERROR_SUCCESS;
    const WinHandle folder = FolderOfJournals(error);
    if (!folder.Valid())
        return std::nullopt;
    return OwnershipOf(folder.Get());
}

// The journal's folder and the journal itself, open; its name there.
struct JournalFile::Held {
    WinHandle folder;
    WinHandle file;
    std::string name;
    long long length = -1; // where the last whole entry ends, once known
};

JournalFile::JournalFile(std::unique_ptr<Held> held) : held_(std::move(held)) {}

JournalFile::~JournalFile() = default;

JournalFile::Opening JournalFile::Create(const std::string& name) {
    Result result = Result::Failed;
    std::string detail;
    MakeOwnFolders(JournalFolder());
    WinHandle folder = OwnFolder(result, detail);
    if (!folder.Valid())
        return Failure<Result>{result, detail};
    OwnSecurity security;
    relative::Opened opened =
        relative::Open(folder.Get(), Wide(name), kJournalAccess, FILE_CREATE,
                       FILE_NON_DIRECTORY_FILE, kJournalShare, security.Descriptor());
    if (!opened.Ok()) {
        if (opened.status == relative::kNameCollision)
            return Failure<Result>{Result::NameTaken, AlreadyThereText()};
        return Failure<Result>{Result::Failed, NtStatusText(opened.status)};
    }
    // Nobody else has seen the file yet, so the lock is free.
    (void)TryLock(opened.handle.Get());
    auto held = std::make_unique<Held>();
    held->folder = std::move(folder);
    held->file = std::move(opened.handle);
    held->name = name;
    held->length = 0;
    return std::unique_ptr<JournalFile>(new JournalFile(std::move(held)));
}

JournalFile::Opening JournalFile::Open(const std::string& name) {
    Result result = Result::Failed;
    std::string detail;
    WinHandle folder = OwnFolder(result, detail);
    if (!folder.Valid())
        return Failure<Result>{result, detail};
    relative::Opened opened = relative::Open(folder.Get(), Wide(name), kJournalAccess, FILE_OPEN,
                                             FILE_NON_DIRECTORY_FILE, kJournalShare);
    if (!opened.Ok()) {
        // Another holder shares it for no one's removal: it is in use.
        result = opened.status == relative::kNameNotFound       ? Result::Missing
                 : opened.status == relative::kSharingViolation ? Result::Busy
                                                                : Result::Failed;
        return Failure<Result>{result, NtStatusText(opened.status)};
    }
    if (relative::IsReparsePoint(opened.handle.Get()))
        return Failure<Result>{Result::Failed, WinErrorText(ERROR_INVALID_PARAMETER)};
    result = ResultOf(OwnershipOf(opened.handle.Get()));
    if (result != Result::Opened)
        return Failure<Result>{result, WinErrorText(ERROR_ACCESS_DENIED)};
    bool busy = false;
    if (!TryLock(opened.handle.Get(), &busy)) {
        const DWORD error = ::GetLastError();
        return Failure<Result>{busy ? Result::Busy : Result::Failed, WinErrorText(error)};
    }
    auto held = std::make_unique<Held>();
    held->folder = std::move(folder);
    held->file = std::move(opened.handle);
    held->name = name;
    return std::unique_ptr<JournalFile>(new JournalFile(std::move(held)));
}

Expected<Success, JournalFile::Result> JournalFile::Append(const std::string& entry, Flush flush) {
    // The journal is locked and shared for no one's writing but through
    // this object: its length is looked up once.
    HANDLE file = held_->file.Get();
    LARGE_INTEGER size{};
    if (held_->length < 0 && ::GetFileSizeEx(file, &size))
        held_->length = size.QuadPart;
    if (held_->length < 0)
        return Failure<Result>{Result::Failed, WinErrorText(::GetLastError())};
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(held_->length);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(held_->length) >> 32);
    DWORD written = 0;
    const BOOL wrote =
        ::WriteFile(file, entry.data(), static_cast<DWORD>(entry.size()), &written, &at);
    DWORD error = wrote ? ERROR_DISK_FULL : ::GetLastError();
    // An entry that guards a change made next is on the disk first, so
    // that a power cut never keeps the change and loses its entry.
    const bool whole = wrote && written == entry.size();
    if (whole && (flush == Flush::Later || ::FlushFileBuffers(file))) {
        held_->length += written;
        return Success{};
    }
    if (whole)
        error = ::GetLastError();
    // Only a full disk cuts a write to a file short: what went in is cut
    // off again, so that the next entry starts on a line of its own.
    if (written > 0) {
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = held_->length;
        (void)::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
    }
    return Failure<Result>{Result::Failed, WinErrorText(error)};
}

Expected<Success, JournalFile::Result>
JournalFile::AppendBeforeCopyIn(const std::string& entry, const FolderHandle&, const PlannedCopy&) {
    // A copy here flushes its own content only, not its volume: the entry
    // is flushed at once.
    return Append(entry, Flush::Now);
}

Expected<Success, JournalFile::Result> JournalFile::FlushEntries() {
    if (::FlushFileBuffers(held_->file.Get()))
        return Success{};
    return Failure<Result>{Result::Failed, WinErrorText(::GetLastError())};
}

bool JournalFile::SharesFileSystemWith(const FolderHandle&) const {
    // No flush here takes a whole volume along.
    return false;
}

std::optional<std::string> JournalFile::ReadAll() const {
    std::string text;
    char buffer[65536];
    unsigned long long offset = 0;
    for (;;) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD read = 0;
        if (!::ReadFile(held_->file.Get(), buffer, sizeof buffer, &read, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                return text;
            return std::nullopt;
        }
        if (read == 0)
            return text;
        text.append(buffer, read);
        offset += read;
    }
}

void JournalFile::Remove() {
    // The handle was opened by this name, and no one could rename it since.
    (void)relative::MarkForRemoval(held_->file.Get());
}

std::vector<std::string> JournalNames() {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = SystemPath(JournalFolder()) + L"\\*";
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        constexpr DWORD kNotAFile =
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
        if ((found.dwFileAttributes & kNotAFile) == 0)
            names.push_back(Narrow(found.cFileName));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveJournal(const std::string& name) {
    JournalFile::Result result;
    std::string detail;
    const WinHandle folder = OwnFolder(result, detail);
    if (!folder.Valid())
        return;
    const relative::Opened opened =
        relative::Open(folder.Get(), Wide(name), FILE_READ_DATA | DELETE, FILE_OPEN,
                       FILE_NON_DIRECTORY_FILE, kJournalShare);
    if (opened.Ok() && !relative::IsReparsePoint(opened.handle.Get()) &&
        TryLock(opened.handle.Get()))
        (void)relative::MarkForRemoval(opened.handle.Get());
}

} // namespace mirvex::platform
