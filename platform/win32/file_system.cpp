// The number of a file key's fields, the system's words for two failures, whole-file writes for
// saved logs, the local time offset and absolute paths.

#include "file_system.h"

#include "native_handle.h"
#include "nt_files.h"
#include "path_parts.h"
#include "temporary_files.h"
#include "wide_text.h"

#include <ntstatus.h>

#include <algorithm>

namespace mirvex::platform {

// A key's text is its volume's serial number and the two halves of the
// file's id there: "volume:high:low".
std::size_t FileKeyFields() {
    return 3;
}

std::string NotFoundText() {
    return WinErrorText(ERROR_FILE_NOT_FOUND);
}

// What a name collision gives (STATUS_OBJECT_NAME_COLLISION).
std::string AlreadyThereText() {
    return WinErrorText(ERROR_ALREADY_EXISTS);
}

std::int64_t LocalUtcOffsetNow() {
    FILETIME utc{};
    ::GetSystemTimeAsFileTime(&utc);
    FILETIME local{};
    if (!::FileTimeToLocalFileTime(&utc, &local))
        return 0;
    const auto ticks = [](const FILETIME& time) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                         time.dwLowDateTime);
    };
    return (ticks(local) - ticks(utc)) / 10000000;
}

namespace {

bool IsSlash(char c) {
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string CurrentFolder() {
    const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring current(length, L'\0');
    current.resize(::GetCurrentDirectoryW(length, current.data()));
    return UserPath(current);
}

} // namespace

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return path;
    const bool hasDrive = path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
    // C:\..., C:/..., \\server\share\..., \\?\...: already absolute.
    if ((hasDrive && path.size() >= 3 && IsSlash(path[2])) ||
        (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])))
        return path;
    std::string current = CurrentFolder();
    if (IsSlash(path[0])) // from the root of the current drive
        return current.substr(0, 2) + path;
    if (hasDrive) {
        // Relative to the current folder of that drive, as the system keeps
        // one for each drive.
        wchar_t drive[] = {static_cast<wchar_t>(path[0]), L':', L'\0'};
        wchar_t full[MAX_PATH + 1];
        const DWORD length = ::GetFullPathNameW(drive, MAX_PATH + 1, full, nullptr);
        if (length == 0 || length > MAX_PATH)
            return path;
        current = Narrow(std::wstring_view(full, length));
        return current + (IsSlash(current.back()) ? "" : "\\") + path.substr(2);
    }
    return current + (IsSlash(current.back()) ? "" : "\\") + path;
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
        outcome_ = {Failure::NotCreated, WinErrorText(ERROR_DIRECTORY)};
        return;
    }
    const HANDLE folder = WinHandle::FromInteger(NativeHandleAccess::Handle(writing->folder));
    const std::wstring name = Wide(writing->name);
    // The file itself, links followed, as a path the user gave.
    WinHandle existing;
    const NTSTATUS status =
        OpenRelative(folder, name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, existing);
    if (NT_SUCCESS(status)) {
        const auto facts = FactsOf(existing.Get());
        if (!facts || !facts->IsFile()) {
            outcome_ = {
                Failure::NotCreated,
                WinErrorText(facts && facts->IsFolder() ? ERROR_DIRECTORY : ERROR_INVALID_NAME)};
            return;
        }
        // A read-only file is not replaced, by the same rule as a copy's
        // destination.
        WinHandle writable;
        if ((facts->attributes & FILE_ATTRIBUTE_READONLY) != 0 ||
            OpenRelative(folder, name, FILE_WRITE_DATA, kShareAll, FILE_OPEN, 0, writable) ==
                STATUS_ACCESS_DENIED) {
            outcome_ = {Failure::NotCreated, WinErrorText(ERROR_ACCESS_DENIED)};
            return;
        }
        writing->exists = true;
    }
    if (const DWORD error = writing->temporary.Create(folder, writing->name)) {
        outcome_ = {Failure::NotCreated, WinErrorText(error)};
        return;
    }
    writing_ = std::move(writing);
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
    while (length > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(writing_->temporary.Get(), data, piece, &written, nullptr)) {
            Fail(WriteOutcome::Failure::NotWritten, WinErrorText(::GetLastError()));
            return;
        }
        data += written;
        length -= written;
    }
}

WriteOutcome ReplacingFile::Commit() {
    if (!writing_)
        return outcome_;
    if (!::FlushFileBuffers(writing_->temporary.Get()))
        Fail(WriteOutcome::Failure::NotWritten, WinErrorText(::GetLastError()));
    else
        FinishInPlace(writing_->folder, writing_->name, writing_->exists);
    writing_.reset();
    return outcome_;
}

bool ReplacingFile::PutInPlace(bool targetExists, int& error) {
    const DWORD code = writing_->temporary.ReplaceTarget(writing_->name, targetExists);
    error = static_cast<int>(code);
    return code == 0;
}

std::string ReplacingFile::ErrorText(int error) {
    return WinErrorText(static_cast<DWORD>(error));
}

} // namespace mirvex::platform
