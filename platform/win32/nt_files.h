#pragma once

// For the Windows sources only: names opened relative to held folders
// through ntdll (the analogue of openat), what the system says of an open
// file, and paths in the form Win32 calls take for any length.

#include "file_system.h"
#include "win_handle.h"

#include <windows.h>
#include <winternl.h>

#include <optional>
#include <string>
#include <string_view>

namespace mirvex::platform {

// Every sharing mode: a held file never stands in the way of another
// program's renames or writes.
inline constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens (or creates) `name` relative to the folder `root` with NtCreateFile.
// The handle is synchronous; `options` are NtCreateFile's create options.
NTSTATUS OpenRelative(HANDLE root, std::wstring_view name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options, WinHandle& opened,
                      ULONG attributes = FILE_ATTRIBUTE_NORMAL);

// The Win32 error code for an NTSTATUS, with the two codes for "not found"
// (a missing file, a missing folder on the way) taken as one.
DWORD Win32ErrorOf(NTSTATUS status);
// A missing folder on the way counts as nothing found, as on POSIX.
DWORD SameNotFound(DWORD error);

// What the system says of an open file or folder.
struct OpenFacts {
    DWORD attributes = 0;
    FileIdentity identity;
    DWORD links = 1; // the names it has

    bool IsLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    bool IsFolder() const { return !IsLink() && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsFile() const { return !IsLink() && !IsFolder(); }
    ListedEntry::Kind Kind() const;
};
// Nothing, with GetLastError set, when the system cannot say.
std::optional<OpenFacts> FactsOf(HANDLE file);

// FILETIME's count (100 ns since 1601) to seconds and nanoseconds since
// 1970, and back.
void FromFileTime(std::int64_t ticks, std::int64_t& seconds, std::int32_t& nanoseconds);
std::int64_t ToFileTime(std::int64_t seconds, std::int32_t nanoseconds);

// A path as the Win32 calls take it: UTF-16, '\' only, and an absolute
// path in the \\?\ form so that no length limit applies. A relative path
// is made absolute first.
std::wstring SystemPath(const std::string& path);
// A path the system gives in the \\?\ form back in the form users write.
std::string UserPath(std::wstring path);

// The path of an open file or folder, links resolved, in the form users
// write. Nothing when the system cannot say.
std::optional<std::string> FinalPathOf(HANDLE file);

} // namespace mirvex::platform
