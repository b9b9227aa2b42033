// Folders held open, their listings, the look-up of names in them and the
// creation of sub-folders, never following a reparse point (a symbolic
// link, a junction, a mount point) below a folder the user named.

#include "entry_name.h"
#include "file_system.h"
#include "native_handle.h"
#include "nt_files.h"
#include "wide_text.h"
#include "win_handle.h"

#include <ntstatus.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace mirvex::platform {

namespace {

// A held folder is opened to list it and to look names up in it. One that
// the user may enter but not list is held to look names up only.
constexpr ACCESS_MASK kListAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ACCESS_MASK kLookUpAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kFolderOptions = FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT;

HANDLE Native(const FolderHandle& folder) {
    return WinHandle::FromInteger(NativeHandleAccess::Handle(folder));
}

FolderHandle Failed(DWORD error) {
    return NativeHandleAccess::Make(-1, error);
}

// Opens `name` relative to `root` as a held folder (an empty name: the
// folder `root` itself, again), never through a reparse point.
FolderHandle OpenHeld(HANDLE root, std::wstring_view name) {
    WinHandle opened;
    bool listable = true;
    NTSTATUS status = OpenRelative(root, name, kListAccess, kShareAll, FILE_OPEN,
                                   kFolderOptions | FILE_OPEN_REPARSE_POINT, opened);
    if (status == STATUS_ACCESS_DENIED) {
        listable = false;
        status = OpenRelative(root, name, kLookUpAccess, kShareAll, FILE_OPEN,
                              kFolderOptions | FILE_OPEN_REPARSE_POINT, opened);
    }
    if (!NT_SUCCESS(status))
        return Failed(Win32ErrorOf(status));
    // A junction or a link to a folder opens as a folder of its own: it is
    // not one here.
    const auto facts = FactsOf(opened.Get());
    if (!facts)
        return Failed(::GetLastError());
    if (!facts->IsFolder())
        return Failed(ERROR_DIRECTORY);
    return NativeHandleAccess::Make(WinHandle::AsInteger(opened.Release()), 0, listable);
}

// Opens the folder at `path` the way a Win32 call does, links followed.
HANDLE OpenFollowing(const std::wstring& path, DWORD access) {
    return ::CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

void SortListing(std::vector<ListedEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
        return a.name < b.name; // std::string compares as unsigned bytes
    });
}

// Reads every entry of a folder held with list access, from the first one.
void ReadEntries(HANDLE folder, Listing& listing, NameFilter keep) {
    alignas(FILE_ID_BOTH_DIR_INFO) static thread_local char buffer[64 * 1024];
    FILE_INFO_BY_HANDLE_CLASS which = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!::GetFileInformationByHandleEx(folder, which, buffer, sizeof buffer)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_NO_MORE_FILES)
                listing.error = WinErrorText(error); // the entries read so far still count
            return;
        }
        which = FileIdBothDirectoryInfo;
        for (std::size_t at = 0;;) {
            const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
            std::string name =
                Narrow(std::wstring_view(e->FileName, e->FileNameLength / sizeof(wchar_t)));
            if (name != "." && name != ".." && (keep == nullptr || keep(name))) {
                OpenFacts facts;
                facts.attributes = e->FileAttributes;
                listing.entries.push_back(ListedEntry{std::move(name), facts.Kind()});
            }
            if (e->NextEntryOffset == 0)
                break;
            at += e->NextEntryOffset;
        }
    }
}

} // namespace

FolderHandle OpenNamedFolder(const std::string& path) {
    if (path.empty())
        return Failed(ERROR_FILE_NOT_FOUND);
    const std::wstring systemPath = SystemPath(path);
    bool listable = true;
    WinHandle opened(OpenFollowing(systemPath, kListAccess));
    if (!opened.Valid() && ::GetLastError() == ERROR_ACCESS_DENIED) {
        listable = false;
        opened.Adopt(OpenFollowing(systemPath, kLookUpAccess));
    }
    if (!opened.Valid())
        return Failed(SameNotFound(::GetLastError()));
    const auto facts = FactsOf(opened.Get());
    if (!facts)
        return Failed(::GetLastError());
    if ((facts->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return Failed(ERROR_DIRECTORY);
    return NativeHandleAccess::Make(WinHandle::AsInteger(opened.Release()), 0, listable);
}

FolderHandle OpenSubfolder(const FolderHandle& parent, const std::string& name) {
    if (!parent.Valid())
        return Failed(ERROR_FILE_NOT_FOUND);
    if (!IsEntryName(name))
        return Failed(ERROR_INVALID_NAME);
    return OpenHeld(Native(parent), Wide(name));
}

FolderHandle AnotherHandle(const FolderHandle& folder) {
    if (!folder.Valid())
        return Failed(ERROR_FILE_NOT_FOUND);
    // An empty name relative to the folder is the folder itself, opened
    // anew: a handle of its own, with a listing position of its own.
    return OpenHeld(Native(folder), L"");
}

std::optional<FolderId> IdentityOf(const FolderHandle& folder) {
    if (!folder.Valid())
        return std::nullopt;
    const auto facts = FactsOf(Native(folder));
    if (!facts)
        return std::nullopt;
    return facts->identity.key;
}

bool IsTopOfFileSystem(const FolderHandle& folder) {
    if (!folder.Valid())
        return false;
    // The top of a volume is its root, or the folder it is mounted on.
    const auto path = FinalPathOf(Native(folder));
    if (!path)
        return false;
    const std::wstring systemPath = SystemPath(*path + "\\");
    std::wstring volume(systemPath.size() + 2, L'\0');
    if (!::GetVolumePathNameW(systemPath.c_str(), volume.data(), static_cast<DWORD>(volume.size())))
        return false;
    volume.resize(std::wcslen(volume.c_str()));
    return SystemPath(UserPath(volume)) == systemPath;
}

namespace {

// Names are told apart without regard to case, as the system does.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

TopFolderKind KindOfTopFolder(const std::string& name) {
    if (SameName(name, "$RECYCLE.BIN") || SameName(name, "RECYCLER"))
        return TopFolderKind::Trash;
    if (SameName(name, "System Volume Information"))
        return TopFolderKind::SystemData;
    // Mirvex's own trash of a volume: the prefix, then a user's SID.
    constexpr std::string_view kOwnTrash = ".Mirvex-Trash-S-";
    if (name.size() > kOwnTrash.size() &&
        SameName(std::string_view(name).substr(0, kOwnTrash.size()), kOwnTrash))
        return TopFolderKind::Trash;
    return TopFolderKind::Ordinary;
}

std::optional<std::string> RealPathOf(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    WinHandle opened(OpenFollowing(SystemPath(path), FILE_READ_ATTRIBUTES));
    if (!opened.Valid())
        return std::nullopt;
    return FinalPathOf(opened.Get());
}

bool IsFolder(const std::string& path) {
    return WhatPathNames(path) == PathTarget::Folder;
}

PathTarget WhatPathNames(const std::string& path) {
    if (path.empty())
        return PathTarget::Nothing;
    const std::wstring systemPath = SystemPath(path);
    // A device's name ("NUL", "COM1", "CON.txt" in any folder) is the
    // device itself, whether or not it answers now.
    if (systemPath.starts_with(L"\\\\.\\"))
        return PathTarget::Device;
    WinHandle opened(OpenFollowing(systemPath, FILE_READ_ATTRIBUTES));
    if (opened.Valid()) {
        switch (::GetFileType(opened.Get())) {
        case FILE_TYPE_CHAR:
            return PathTarget::Device;
        case FILE_TYPE_PIPE:
            return PathTarget::Pipe;
        default:
            break;
        }
        const auto facts = FactsOf(opened.Get());
        return facts && (facts->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathTarget::Folder
                                                                            : PathTarget::File;
    }
    // A link whose target is gone still stands in its folder; anything
    // else that is there and does not open (a file held by another
    // program) is a file.
    const DWORD attributes = ::GetFileAttributesW(systemPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathTarget::Nothing;
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? PathTarget::LinkToNothing
                                                            : PathTarget::File;
}

Listing ListFolder(const FolderHandle& folder) {
    return ListFolder(folder, nullptr);
}

Listing ListFolder(const FolderHandle& folder, NameFilter keep) {
    Listing listing;
    if (!folder.Valid()) {
        listing.error = folder.Error().empty() ? NotFoundText() : folder.Error();
        return listing;
    }
    WinHandle fresh;
    HANDLE reading = Native(folder);
    // A handle held to look names up only cannot list: a fresh open of the
    // folder itself fails with the system's words.
    if (!NativeHandleAccess::Listable(folder)) {
        const NTSTATUS status =
            OpenRelative(reading, L"", kListAccess, kShareAll, FILE_OPEN, kFolderOptions, fresh);
        if (!NT_SUCCESS(status)) {
            listing.error = WinErrorText(Win32ErrorOf(status));
            return listing;
        }
        reading = fresh.Get();
    } else {
        (void)NativeHandleAccess::NoteListed(folder); // every listing restarts anyway
    }
    ReadEntries(reading, listing, keep);
    SortListing(listing.entries);
    // "." and ".." first, as every folder has them (a volume's root lists
    // neither on Windows).
    for (const char* dots : {"..", "."}) {
        if (keep == nullptr || keep(dots))
            listing.entries.insert(listing.entries.begin(),
                                   ListedEntry{dots, ListedEntry::Kind::Folder});
    }
    return listing;
}

Listing ListFolder(const std::string& folder) {
    return ListFolder(OpenNamedFolder(folder));
}

FileLookup LookUpFile(const FolderHandle& folder, const std::string& name) {
    using State = FileLookup::State;
    if (!folder.Valid() || !IsEntryName(name))
        return {};
    const auto missing = [](NTSTATUS status) {
        return status == STATUS_OBJECT_NAME_NOT_FOUND || status == STATUS_OBJECT_PATH_NOT_FOUND ||
               status == STATUS_OBJECT_NAME_INVALID;
    };
    const std::wstring wide = Wide(name);
    // Whether we may read it is the access list's to say: ask by opening it
    // for reading, which for most files answers everything in one open. A
    // file another program holds without sharing it is readable by right,
    // only not at this moment.
    WinHandle opened;
    const NTSTATUS reading =
        OpenRelative(Native(folder), wide, FILE_READ_DATA | FILE_READ_ATTRIBUTES, kShareAll,
                     FILE_OPEN, FILE_OPEN_REPARSE_POINT, opened);
    if (missing(reading))
        return {};
    if (!NT_SUCCESS(reading)) {
        const NTSTATUS status = OpenRelative(Native(folder), wide, FILE_READ_ATTRIBUTES, kShareAll,
                                             FILE_OPEN, FILE_OPEN_REPARSE_POINT, opened);
        if (missing(status))
            return {};
        // Something may stand there that we cannot see: never take it for
        // missing, so that nothing replaces it.
        if (!NT_SUCCESS(status))
            return FileLookup{{}, State::Unreadable};
    }
    const auto facts = FactsOf(opened.Get());
    if (!facts)
        return FileLookup{{}, State::Unreadable};
    if (!facts->IsFile())
        return FileLookup{{}, State::NotRegular};
    if (reading == STATUS_ACCESS_DENIED)
        return FileLookup{{}, State::Unreadable};
    return FileLookup{facts->identity, State::Readable, facts->links > 1};
}

// Windows keeps no permission bits: a folder's access list is inherited by
// what is made in it, and its read-only attribute means nothing to the
// system.
std::optional<unsigned> PermissionBitsOf(const FolderHandle&) {
    return std::nullopt;
}

FolderCreation CreateSubfolder(const FolderHandle& parent, const std::string& name, unsigned) {
    using NotCreated = Failure<CreateFolderFailure>;
    if (!parent.Valid())
        return NotCreated{CreateFolderFailure::NotCreated,
                          parent.Error().empty() ? NotFoundText() : parent.Error()};
    if (!IsEntryName(name))
        return NotCreated{CreateFolderFailure::NotCreated, WinErrorText(ERROR_INVALID_NAME)};
    // The new folder takes the access list its parent passes on, as every
    // folder made on Windows does; the permission bits have no meaning here.
    WinHandle made;
    const NTSTATUS status = OpenRelative(Native(parent), Wide(name), FILE_LIST_DIRECTORY, kShareAll,
                                         FILE_CREATE, FILE_DIRECTORY_FILE, made);
    if (NT_SUCCESS(status))
        return true;
    if (status == STATUS_OBJECT_NAME_COLLISION) {
        WinHandle there;
        if (NT_SUCCESS(OpenRelative(Native(parent), Wide(name), FILE_READ_ATTRIBUTES, kShareAll,
                                    FILE_OPEN, FILE_OPEN_REPARSE_POINT, there))) {
            const auto facts = FactsOf(there.Get());
            if (facts && facts->IsFolder())
                return false; // already there
        }
    }
    return NotCreated{CreateFolderFailure::NotCreated, WinErrorText(Win32ErrorOf(status))};
}

} // namespace mirvex::platform
