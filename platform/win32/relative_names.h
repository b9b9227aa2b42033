#pragma once

// For the Windows sources only: names opened, linked, renamed and removed
// relative to a folder held open, as the POSIX sources use openat, linkat
// and renameat. Everything goes through ntdll, whose calls take a folder
// handle (RootDirectory) and a single name; a reparse point (a symbolic
// link, a junction, a mount point) under the name is opened as itself and
// never followed.

#include "win_handle.h"

#include <winternl.h>

#include <string>

namespace mirvex::platform::relative {

// The few NTSTATUS values the callers tell apart (ntstatus.h cannot be
// included beside windows.h without redefinitions).
inline constexpr NTSTATUS kSuccess = 0;
inline constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);
inline constexpr NTSTATUS kNameNotFound = static_cast<NTSTATUS>(0xC0000034);
inline constexpr NTSTATUS kPathNotFound = static_cast<NTSTATUS>(0xC000003A);
inline constexpr NTSTATUS kSharingViolation = static_cast<NTSTATUS>(0xC0000043);
inline constexpr NTSTATUS kNotSupported = static_cast<NTSTATUS>(0xC00000BB);
inline constexpr NTSTATUS kInvalidDeviceRequest = static_cast<NTSTATUS>(0xC0000010);
inline constexpr NTSTATUS kTooManyLinks = static_cast<NTSTATUS>(0xC0000265);
inline constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022);
inline constexpr NTSTATUS kNotSameDevice = static_cast<NTSTATUS>(0xC00000D4);
inline constexpr NTSTATUS kInvalidParameter = static_cast<NTSTATUS>(0xC000000D);

inline constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle opened (valid when `status` is kSuccess).
struct Opened {
    WinHandle handle;
    NTSTATUS status = kInvalidParameter;
    bool Ok() const { return status == kSuccess; }
};

// Opens (or creates, by `disposition`: FILE_OPEN, FILE_CREATE, FILE_OPEN_IF)
// the entry `name` of the folder `folder`, for synchronous input and output,
// never following a reparse point. `options` adds FILE_DIRECTORY_FILE or
// FILE_NON_DIRECTORY_FILE; `security` is the descriptor of a new entry
// (inherited from the folder when null).
Opened Open(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
            ULONG options, ULONG share = kShareAll, void* security = nullptr);

// Opens a sub-folder, as a folder that names are opened in; a reparse point
// of that name is refused (kNotSupported). `create` makes it when missing,
// with `security`.
Opened OpenFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK extraAccess = 0,
                  bool create = false, void* security = nullptr);

// Gives the file held by `file` the name `name` in `folder`: a second name
// (link) or its only one (rename). Never replaces, unless `replace`.
NTSTATUS Link(HANDLE file, HANDLE folder, const std::wstring& name);
NTSTATUS Rename(HANDLE file, HANDLE folder, const std::wstring& name, bool replace);

// Removes the name the file held by `file` was opened by (the handle needs
// DELETE access); the name goes when the last handle closes.
NTSTATUS MarkForRemoval(HANDLE file);

// Opens `name` in `folder` and removes that name at once.
NTSTATUS Remove(HANDLE folder, const std::wstring& name);

// Whether the entry held is a reparse point, or cannot be looked at.
bool IsReparsePoint(HANDLE handle);

} // namespace mirvex::platform::relative
