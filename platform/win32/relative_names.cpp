/*
 * Opens, links, renames and removes single names inside a folder held by handle, through the
 * native NT calls, so the folder's own path is never looked up again. Opening goes through one
 * function that refuses paths and opens a link itself, not its target; opening a folder and
 * removing a name build on it. Linking and renaming act on an already open file and share one
 * routine that fills the request.
 */
#include "relative_names.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace mirvex::platform::relative {

namespace {

// The result borrows the name's characters, so the string must outlive it. Lengths are in bytes:
// "abc" gives 6.
UNICODE_STRING Counted(const std::wstring& name) {
    UNICODE_STRING counted;
    counted.Buffer = const_cast<PWSTR>(name.c_str());
    counted.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    counted.MaximumLength = counted.Length;
    return counted;
}

// FILE_LINK_INFORMATION and FILE_RENAME_INFORMATION share one layout: a
// flag, the folder and the name that follows them.
NTSTATUS GiveName(HANDLE file, HANDLE folder, const std::wstring& name, bool replace,
                  FILE_INFORMATION_CLASS what) {
    const std::size_t bytes = name.size() * sizeof(wchar_t);
    // Room for the fixed part, the name and one more character, all zeroed, so the name ends in a
    // zero that FileNameLength does not count: for "ab" that is 4 bytes.
    std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFORMATION, FileName) + bytes +
                                      sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = folder;
    info->FileNameLength = static_cast<ULONG>(bytes);
    std::memcpy(info->FileName, name.data(), bytes);
    IO_STATUS_BLOCK io{};
    return ::NtSetInformationFile(file, &io, info, static_cast<ULONG>(buffer.size()), what);
}

} // namespace

Opened Open(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
            ULONG options, ULONG share, void* security) {
    Opened opened;
    if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos) {
        opened.status = kInvalidParameter; // a path, not a name of the folder
        return opened;
    }
    UNICODE_STRING counted = Counted(name);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &counted, OBJ_CASE_INSENSITIVE, folder, security);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    // Synchronous I/O on the handle requires SYNCHRONIZE access, so it is added to whatever the
    // caller asks for.
    opened.status = ::NtCreateFile(
        &handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
        disposition, options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (opened.Ok())
        opened.handle.Adopt(handle);
    return opened;
}

// With create, a folder already there is opened as it stands, and security applies only to a new
// one. The link check asks the opened handle, so it speaks of the very object returned; it needs
// the FILE_READ_ATTRIBUTES asked for here.
Opened OpenFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK extraAccess, bool create,
                  void* security) {
    Opened opened =
        Open(folder, name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | extraAccess,
             create ? FILE_OPEN_IF : FILE_OPEN, FILE_DIRECTORY_FILE, kShareAll, security);
    if (opened.Ok() && IsReparsePoint(opened.handle.Get())) {
        opened.handle.Reset();
        opened.status = kNotSupported;
    }
    return opened;
}

// Never replaces: a name already taken makes the call fail.
NTSTATUS Link(HANDLE file, HANDLE folder, const std::wstring& name) {
    return GiveName(file, folder, name, false, FileLinkInformation);
}

NTSTATUS Rename(HANDLE file, HANDLE folder, const std::wstring& name, bool replace) {
    return GiveName(file, folder, name, replace, FileRenameInformation);
}

// The handle must have been opened with DELETE access. The name goes when the handles to the file
// are closed, not at this call.
NTSTATUS MarkForRemoval(HANDLE file) {
    FILE_DISPOSITION_INFORMATION disposition{};
    disposition.DoDeleteFile = TRUE;
    IO_STATUS_BLOCK io{};
    return ::NtSetInformationFile(file, &io, &disposition, sizeof disposition,
                                  FileDispositionInformation);
}

// With no create options both files and folders are opened; a folder that still has entries is
// refused when marked. A link is removed itself, its target untouched.
NTSTATUS Remove(HANDLE folder, const std::wstring& name) {
    const Opened opened = Open(folder, name, DELETE, FILE_OPEN, 0);
    return opened.Ok() ? MarkForRemoval(opened.handle.Get()) : opened.status;
}

// A failed query counts as a link, so OpenFolder turns away what it cannot look at.
bool IsReparsePoint(HANDLE handle) {
    FILE_BASIC_INFO basic{};
    return !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
           (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

} // namespace mirvex::platform::relative
