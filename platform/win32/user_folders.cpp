/*
 * Finds the per-user folder the program keeps its data under, creates folder chains, and opens a
 * folder so that it stays held by its handle. The location comes from the environment first and
 * from the shell second, and both lose trailing separators so that a subfolder can be appended
 * directly. Creating reports no result, so a failure surfaces only when the folder is opened or
 * used.
 */
#include "user_folders.h"

#include "nt_files.h"
#include "own_security.h"
#include "wide_text.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

namespace mirvex::platform {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// With the system's own separator, and without trailing ones.
std::string WithoutTrailingSeparators(std::string path) {
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    // A drive root keeps its separator ("C:\").
    while (path.size() > 3 && IsSeparator(path.back()))
        path.pop_back();
    return path;
}

std::string EnvironmentValue(const wchar_t* name) {
    std::vector<wchar_t> buffer(512);
    for (;;) {
        const DWORD length =
            ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        // An unset and an empty variable both end here with an empty string.
        if (length == 0)
            return {};
        // On success the length leaves out the closing null, so it is below the buffer's size.
        // Otherwise it is the size needed, null included, and the value is read again, as it may
        // have changed in between.
        if (length < buffer.size())
            return Narrow(std::wstring_view(buffer.data(), length));
        buffer.resize(length);
    }
}

std::string KnownLocalAppData() {
    PWSTR path = nullptr;
    std::string found;
    // With this flag the path is given even if the folder does not exist. On failure `found` stays
    // empty, and the pointer is freed either way.
    if (SUCCEEDED(
            ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &path)))
        found = Narrow(path);
    ::CoTaskMemFree(path);
    return found;
}

// Where the part of `path` after its root starts: after "C:\", after
// "\\server\share\", after "\\?\C:\" or "\\?\UNC\server\share\".
std::size_t RootLength(const std::string& path) {
    std::size_t at = 0;
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '?' &&
        IsSeparator(path[3])) {
        at = 4;
        if (path.compare(at, 4, "UNC\\") != 0 && path.compare(at, 4, "UNC/") != 0)
            return path.size() >= at + 3 ? at + 3 : path.size(); // "C:\"
        at += 4;
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        at = 2;
    } else {
        return path.size() >= 3 ? 3 : path.size();
    }
    // A share: its server and share name.
    for (int part = 0; part < 2 && at < path.size(); ++part) {
        // For "\\server\share\a" this stops at 8, steps to 9, stops at 14 and steps to 15, where
        // "a" starts.
        while (at < path.size() && !IsSeparator(path[at]))
            ++at;
        if (at < path.size())
            ++at;
    }
    return at;
}

} // namespace

std::string LocalAppDataFolder() {
    const std::string set = EnvironmentValue(L"LOCALAPPDATA");
    if (IsAbsoluteWindowsPath(set))
        return WithoutTrailingSeparators(set);
    return WithoutTrailingSeparators(KnownLocalAppData());
}

std::string ProgramDataFolder() {
    return LocalAppDataFolder() + "\\Mirvex";
}

bool IsAbsoluteWindowsPath(const std::string& path) {
    if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]))
        return (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
    return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

void MakeOwnFolders(const std::string& path) {
    if (!IsAbsoluteWindowsPath(path))
        return;
    OwnSecurity security;
    // Parents come before children: "C:\a\b" starts at 3, creates "C:\a" at 4 and "C:\a\b" at 6.
    // For an existing folder the call fails and leaves its security as it was, so the result is
    // ignored and the loop goes on.
    for (std::size_t at = RootLength(path); at <= path.size(); ++at) {
        if (at == path.size() || IsSeparator(path[at]))
            (void)::CreateDirectoryW(SystemPath(path.substr(0, at)).c_str(), security.Attributes());
    }
}

WinHandle OpenProfileFolder(const std::string& path, DWORD& error) {
    // Backup semantics are required to open a folder at all. The reparse flag opens a link itself
    // instead of its target, so the check below can refuse it.
    WinHandle folder(
        ::CreateFileW(SystemPath(path).c_str(),
                      FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL,
                      kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    error = folder.Valid() ? ERROR_SUCCESS : ::GetLastError();
    FILE_BASIC_INFO basic{};
    // Asked of the open handle and not of the path, so the folder checked is the one held.
    if (folder.Valid() &&
        (!::GetFileInformationByHandleEx(folder.Get(), FileBasicInfo, &basic, sizeof basic) ||
         (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
         (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
        folder.Reset();
        error = ERROR_DIRECTORY;
    }
    return folder;
}

} // namespace mirvex::platform
