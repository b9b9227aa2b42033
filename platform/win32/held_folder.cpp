// Folders reached without following any reparse point, and the few things
// done to names inside them.

#include "held_folder.h"

#include "entry_name.h"
#include "native_handle.h"
#include "nt_files.h"
#include "relative_names.h"
#include "wide_text.h"

#include <ntstatus.h>

#include <cctype>
#include <utility>

namespace mirvex::platform {

namespace {

// Walks an absolute path down to a folder handle one name at a time, and inspects, removes or
// renames single entries relative to such a handle. Only the root is opened by path; each later
// name is looked up in the handle opened just before it. Removal and renaming take the identity
// the caller expects, open the entry, compare, and then act on that same handle, so the check and
// the change concern one object.
constexpr ACCESS_MASK kFolderAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// FILE_DIRECTORY_FILE makes the open itself fail on a plain file, so the walk stops there.
constexpr ULONG kFolderOptions = FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT;

HANDLE Native(const FolderHandle& folder) {
    return WinHandle::FromInteger(NativeHandleAccess::Handle(folder));
}

bool IsSlash(char c) {
    return c == '\\' || c == '/';
}

// Splits an absolute path into the root it starts from, in the \\?\ form
// (C:\, a share \\server\share\, or a \\?\ volume), and the rest. Nothing
// when the path is not absolute.
std::optional<std::pair<std::wstring, std::string>> RootAndRest(const std::string& path) {
    // The size test comes first and keeps the three reads in range. The slash is required because
    // "C:x" is relative to the current folder of that drive.
    const auto drive = [&](std::size_t at) {
        return path.size() >= at + 3 && std::isalpha(static_cast<unsigned char>(path[at])) &&
               path[at + 1] == ':' && IsSlash(path[at + 2]);
    };
    if (path.rfind("\\\\?\\UNC\\", 0) == 0 ||
        (path.size() > 2 && IsSlash(path[0]) && IsSlash(path[1]) && path[2] != '?')) {
        const std::size_t serverAt = path[2] == '?' ? 8 : 2;
        std::size_t end = serverAt;
        // The first pass ends after the server, the second after the share. For \\srv\data\x,
        // `end` stops at 5, steps to 6 and stops at 10: the share is srv\data and the rest is \x,
        // whose leading slash the walk skips.
        for (int part = 0; part < 2; ++part) {
            while (end < path.size() && !IsSlash(path[end]))
                ++end;
            if (end == serverAt || (part == 0 && end == path.size()))
                return std::nullopt;
            if (part == 0)
                ++end;
        }
        std::string share = path.substr(serverAt, end - serverAt);
        for (char& c : share) {
            if (c == '/')
                c = '\\';
        }
        return std::make_pair(L"\\\\?\\UNC\\" + Wide(share) + L"\\", path.substr(end));
    }
    const std::size_t driveAt = path.rfind("\\\\?\\", 0) == 0 ? 4 : 0;
    if (!drive(driveAt))
        return std::nullopt;
    return std::make_pair(L"\\\\?\\" + Wide(path.substr(driveAt, 2)) + L"\\",
                          path.substr(driveAt + 3));
}

} // namespace

FolderHandle OpenFolderWithoutLinks(const std::string& absolutePath) {
    const auto parts = RootAndRest(absolutePath);
    if (!parts)
        return NativeHandleAccess::Make(-1, ERROR_INVALID_NAME);
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    WinHandle current(::CreateFileW(parts->first.c_str(), kFolderAccess, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!current.Valid())
        return NativeHandleAccess::Make(-1, SameNotFound(::GetLastError()));
    // One level at a time, each a real folder: a reparse point (a link, a
    // junction, a mount point) on the way makes it fail, and so does "..".
    const std::string& rest = parts->second;
    for (std::size_t at = 0; at < rest.size();) {
        std::size_t end = at;
        while (end < rest.size() && !IsSlash(rest[end]))
            ++end;
        const std::string name = rest.substr(at, end - at);
        // After the last name this may be one past the end, which ends the loop.
        at = end + 1;
        // Doubled or trailing slashes give empty names; like ".", they stay on the same level.
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
            return NativeHandleAccess::Make(-1, ERROR_INVALID_NAME);
        WinHandle next;
        // FILE_OPEN_REPARSE_POINT opens a link itself instead of its target, so that the facts
        // below can expose it. Without it the link would be followed unnoticed.
        const NTSTATUS status =
            OpenRelative(current.Get(), Wide(name), kFolderAccess, kShareAll, FILE_OPEN,
                         kFolderOptions | FILE_OPEN_REPARSE_POINT, next);
        if (!NT_SUCCESS(status))
            return NativeHandleAccess::Make(-1, Win32ErrorOf(status));
        const auto facts = FactsOf(next.Get());
        if (!facts || !facts->IsFolder())
            return NativeHandleAccess::Make(-1, ERROR_DIRECTORY);
        // Done only after the checks, so the next name is looked up in a folder that passed them.
        current = std::move(next);
    }
    // Held to look names up only, as on POSIX: a listing opens it anew.
    return NativeHandleAccess::Make(WinHandle::AsInteger(current.Release()), 0, false);
}

std::optional<std::string> HeldFolderPath(const FolderHandle& folder) {
    if (!folder.Valid())
        return std::nullopt;
    return FinalPathOf(Native(folder));
}

namespace {

// Opens `name` in `folder` itself, a reparse point included, to look at it.
NTSTATUS OpenEntry(const FolderHandle& folder, const std::string& name, ACCESS_MASK access,
                   WinHandle& opened) {
    // No FILE_DIRECTORY_FILE here: files and links open too, so callers must check the kind
    // themselves.
    return OpenRelative(Native(folder), Wide(name), access, kShareAll, FILE_OPEN,
                        FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, opened);
}

} // namespace

// An empty result does not tell a missing entry from one that could not be opened or a name that
// is not valid.
std::optional<EntryFacts> InspectEntry(const FolderHandle& folder, const std::string& name) {
    if (!folder.Valid() || !IsEntryName(name))
        return std::nullopt;
    WinHandle opened;
    if (!NT_SUCCESS(OpenEntry(folder, name, FILE_READ_ATTRIBUTES, opened)))
        return std::nullopt;
    const auto facts = FactsOf(opened.Get());
    if (!facts)
        return std::nullopt;
    EntryFacts entry;
    entry.kind = facts->Kind();
    entry.identity = facts->identity;
    return entry;
}

Expected<Success, RemoveFolderFailure>
RemoveEmptyFolder(const FolderHandle& folder, const std::string& name, const FolderId& expected) {
    using Fails = Failure<RemoveFolderFailure>;
    if (!folder.Valid() || !IsEntryName(name))
        return Fails{RemoveFolderFailure::Gone, {}};
    WinHandle opened;
    // Setting the disposition below needs DELETE access on this very handle.
    const NTSTATUS status = OpenEntry(folder, name, DELETE | FILE_READ_ATTRIBUTES, opened);
    if (status == STATUS_OBJECT_NAME_NOT_FOUND)
        return Fails{RemoveFolderFailure::Gone, {}};
    if (!NT_SUCCESS(status))
        return Fails{RemoveFolderFailure::Failed, WinErrorText(Win32ErrorOf(status))};
    // The folder opened is the one removed: no other can take its place.
    const auto facts = FactsOf(opened.Get());
    // Another folder now standing under the same name also ends here, as NotAFolder.
    if (!facts || !facts->IsFolder() || !(facts->identity.key == expected))
        return Fails{RemoveFolderFailure::NotAFolder, {}};
    FILE_DISPOSITION_INFORMATION disposition{};
    disposition.DoDeleteFile = TRUE;
    IO_STATUS_BLOCK io{};
    // This marks the folder for deletion; it goes once its handles are closed. The system refuses
    // a folder with content, so no listing is needed beforehand, which could be out of date by
    // now.
    const NTSTATUS removed = ::NtSetInformationFile(opened.Get(), &io, &disposition,
                                                    sizeof disposition, FileDispositionInformation);
    if (NT_SUCCESS(removed))
        return Success{};
    if (removed == STATUS_DIRECTORY_NOT_EMPTY)
        return Fails{RemoveFolderFailure::NotEmpty, {}};
    return Fails{RemoveFolderFailure::Failed, WinErrorText(Win32ErrorOf(removed))};
}

Expected<Success, RenameFolderFailure> RenameFolderWithoutReplacing(const FolderHandle& folder,
                                                                    const std::string& from,
                                                                    const FolderId& expected,
                                                                    const std::string& to) {
    using Fails = Failure<RenameFolderFailure>;
    if (!folder.Valid() || !IsEntryName(from) || !IsEntryName(to))
        return Fails{RenameFolderFailure::Failed, WinErrorText(ERROR_INVALID_NAME)};
    WinHandle opened;
    const NTSTATUS status = OpenEntry(folder, from, DELETE | FILE_READ_ATTRIBUTES, opened);
    // The folder opened is the one renamed: no other can take its place.
    const auto facts = NT_SUCCESS(status) ? FactsOf(opened.Get()) : std::nullopt;
    // A failed open, whatever its cause, is reported as NotTheFolder too.
    if (!facts || !facts->IsFolder() || !(facts->identity.key == expected))
        return Fails{RenameFolderFailure::NotTheFolder, WinErrorText(ERROR_FILE_NOT_FOUND)};
    // The new name is relative to the same folder, so the entry stays in it. With false, an
    // existing `to` is left alone and the collision is reported as NameTaken.
    const NTSTATUS renamed = relative::Rename(opened.Get(), Native(folder), Wide(to), false);
    if (NT_SUCCESS(renamed))
        return Success{};
    return Fails{renamed == STATUS_OBJECT_NAME_COLLISION ? RenameFolderFailure::NameTaken
                                                         : RenameFolderFailure::Failed,
                 WinErrorText(Win32ErrorOf(renamed))};
}

} // namespace mirvex::platform
