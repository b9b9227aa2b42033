// The trash on Windows: folders of the program's own, laid out as the
// freedesktop.org trash is on Linux (a files folder holding the kept files,
// an info folder holding one NAME.trashinfo record for each), not the
// Recycle Bin, whose
// contents no program may look up and put back by its own token. A file
// on the volume of %LOCALAPPDATA% goes to %LOCALAPPDATA%\Mirvex\Trash; a
// file on another volume to <volume root>\.Mirvex-Trash-<user's SID>, made
// when missing. A file never leaves its volume, so keeping it is a second
// name (a hard link) or a rename, never a copy.
//
// A trash is used only when it is the user's own (own_security.h); one of
// the user's that others may write in is closed to them first. Every name
// below a trash folder, and below the folder a file is kept from, is
// opened relative to a folder held open, and a reparse point on the way is
// never followed.
//
// A kept file's token is its path in the trash's files\ folder.

#include "trash.h"

#include "held_folder.h"
#include "native_handle.h"
#include "nt_files.h"
#include "own_security.h"
#include "relative_names.h"
#include "trash_info.h"
#include "user_folders.h"
#include "wide_text.h"
#include "win_handle.h"

#include <optional>

namespace mirvex::platform {

namespace {

constexpr const char* kRecordSuffix = ".trashinfo";
constexpr const char* kHomeTrashName = "Trash";
constexpr const char* kVolumeTrashPrefix = ".Mirvex-Trash-";

HANDLE Native(const FolderHandle& folder) {
    return WinHandle::FromInteger(NativeHandleAccess::Handle(folder));
}

// A folder handle of its own for what `handle` holds.
FolderHandle HeldAgain(HANDLE handle) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return NativeHandleAccess::Make(WinHandle::AsInteger(INVALID_HANDLE_VALUE),
                                        ::GetLastError());
    return NativeHandleAccess::Make(WinHandle::AsInteger(copy), ERROR_SUCCESS);
}

FolderHandle HeldAgain(const FolderHandle& folder) {
    return folder.Valid() ? HeldAgain(Native(folder))
                          : NativeHandleAccess::Make(WinHandle::AsInteger(INVALID_HANDLE_VALUE),
                                                     ERROR_INVALID_HANDLE);
}

bool IsEntryName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/") == std::string::npos;
}

std::optional<DWORD> VolumeOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    return info.dwVolumeSerialNumber;
}

// An opened trash: its files\ and info\ folders, and the paths a record and
// a token need.
struct TrashFolders {
    FolderHandle files;
    FolderHandle info;
    std::string root; // the trash folder's path, as the system resolves it
    // The volume root whose trash this is: a record there names the file
    // relative to it. Empty for the trash of %LOCALAPPDATA%, whose records
    // are absolute.
    std::optional<std::string> topFolder;
};

bool OwnTrashFolder(HANDLE folder, std::string& detail) {
    if (MakeOwnTrashFolder(folder) == Ownership::Own)
        return true;
    detail = WinErrorText(ERROR_ACCESS_DENIED);
    return false;
}

std::optional<TrashFolders> FoldersIn(HANDLE trash, DWORD volume, std::string& detail) {
    if (!OwnTrashFolder(trash, detail))
        return std::nullopt;
    TrashFolders folders;
    OwnSecurity security;
    for (const wchar_t* part : {L"files", L"info"}) {
        relative::Opened opened =
            relative::OpenFolder(trash, part, READ_CONTROL, true, security.Descriptor());
        if (!opened.Ok()) {
            detail = NtStatusText(opened.status);
            return std::nullopt;
        }
        if (!OwnTrashFolder(opened.handle.Get(), detail))
            return std::nullopt;
        if (VolumeOf(opened.handle.Get()) != volume) {
            detail = WinErrorText(ERROR_NOT_SAME_DEVICE);
            return std::nullopt;
        }
        FolderHandle held =
            NativeHandleAccess::Make(WinHandle::AsInteger(opened.handle.Release()), ERROR_SUCCESS);
        (part[0] == L'f' ? folders.files : folders.info) = std::move(held);
    }
    folders.root = FinalPathOf(trash).value_or("");
    if (folders.root.empty()) {
        detail = WinErrorText(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return folders;
}

std::string ParentPath(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// The trash of %LOCALAPPDATA%, for a file on its volume; `ours` says
// whether the file is, even when that trash cannot take it (then no other
// trash may).
std::optional<TrashFolders> HomeTrash(DWORD volume, bool& ours, std::string& detail) {
    const std::string trash = ProgramDataFolder() + "\\" + kHomeTrashName;
    // The trash may not exist yet: the nearest folder on its way tells its
    // volume. It is made only for a file that it can take.
    std::optional<DWORD> trashVolume;
    for (std::string probe = trash; !probe.empty() && !trashVolume; probe = ParentPath(probe)) {
        const WinHandle folder(::CreateFileW(SystemPath(probe).c_str(), FILE_READ_ATTRIBUTES,
                                             relative::kShareAll, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (folder.Valid())
            trashVolume = VolumeOf(folder.Get());
        else if (::GetLastError() != ERROR_FILE_NOT_FOUND &&
                 ::GetLastError() != ERROR_PATH_NOT_FOUND)
            break;
    }
    ours = trashVolume == volume;
    if (!ours)
        return std::nullopt;
    MakeOwnFolders(trash);
    DWORD error = ERROR_SUCCESS;
    const WinHandle folder = OpenProfileFolder(trash, error);
    if (!folder.Valid()) {
        detail = WinErrorText(error);
        return std::nullopt;
    }
    return FoldersIn(folder.Get(), volume, detail);
}

// The trash at the root of the volume that holds `folder`.
std::optional<TrashFolders> VolumeTrash(HANDLE folder, DWORD volume, std::string& detail) {
    const std::string folderPath = FinalPathOf(folder).value_or("");
    wchar_t root[MAX_PATH + 1] = {};
    if (folderPath.empty() ||
        !::GetVolumePathNameW(SystemPath(folderPath).c_str(), root, MAX_PATH + 1)) {
        detail = WinErrorText(folderPath.empty() ? ERROR_PATH_NOT_FOUND : ::GetLastError());
        return std::nullopt;
    }
    const WinHandle top(::CreateFileW(
        root, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES, relative::kShareAll,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!top.Valid() || VolumeOf(top.Get()) != volume) {
        detail = WinErrorText(top.Valid() ? ERROR_NOT_SAME_DEVICE : ::GetLastError());
        return std::nullopt;
    }
    const std::string user = UserSidText();
    if (user.empty()) {
        detail = WinErrorText(ERROR_NO_SUCH_USER);
        return std::nullopt;
    }
    // Made the user's alone; one of that name that someone else made, or
    // opened to others, could be read or emptied by them (FoldersIn checks).
    OwnSecurity security;
    const relative::Opened own = relative::OpenFolder(top.Get(), Wide(kVolumeTrashPrefix + user),
                                                      READ_CONTROL, true, security.Descriptor());
    if (!own.Ok()) {
        detail = NtStatusText(own.status);
        return std::nullopt;
    }
    auto folders = FoldersIn(own.handle.Get(), volume, detail);
    if (folders)
        folders->topFolder = FinalPathOf(top.Get()).value_or("");
    return folders;
}

// Leaves `name` whole if it is short enough for a record's name (255
// UTF-16 units with ".trashinfo" and a ".N" suffix); otherwise cuts it,
// never inside a character.
std::string TrashNameBase(const std::string& name) {
    constexpr std::size_t kLongest = 255 - 10 - 12;
    std::wstring wide = Wide(name);
    if (wide.size() <= kLongest)
        return name;
    std::size_t length = kLongest;
    if (wide[length - 1] >= 0xD800 && wide[length - 1] <= 0xDBFF)
        --length; // the first half of a pair
    return Narrow(std::wstring_view(wide).substr(0, length));
}

RecordTime LocalTimeNow() {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    return RecordTime{local.wYear, local.wMonth,  local.wDay,
                      local.wHour, local.wMinute, local.wSecond};
}

// Writes the record of a file in `trash` under a name that neither the
// files folder nor the info folder has yet. Gives the name, or nothing (and why) when the trash
// cannot take a record.
std::optional<std::string> WriteRecord(const TrashFolders& trash, const std::string& base,
                                       const std::string& record, std::string& detail) {
    for (unsigned attempt = 1; attempt <= 1000; ++attempt) {
        const std::string candidate = attempt == 1 ? base : base + "." + std::to_string(attempt);
        const relative::Opened there = relative::Open(Native(trash.files), Wide(candidate),
                                                      FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
        if (there.status != relative::kNameNotFound)
            continue;
        relative::Opened out =
            relative::Open(Native(trash.info), Wide(candidate + kRecordSuffix),
                           FILE_WRITE_DATA | DELETE, FILE_CREATE, FILE_NON_DIRECTORY_FILE);
        if (out.status == relative::kNameCollision)
            continue;
        if (!out.Ok()) {
            detail = NtStatusText(out.status);
            return std::nullopt;
        }
        DWORD written = 0;
        // The record is on the disk before the file it tells of moves: a
        // power cut never leaves a kept file without it.
        if (!::WriteFile(out.handle.Get(), record.data(), static_cast<DWORD>(record.size()),
                         &written, nullptr) ||
            written != record.size() || !::FlushFileBuffers(out.handle.Get())) {
            detail = WinErrorText(written != record.size() && ::GetLastError() == ERROR_SUCCESS
                                      ? ERROR_DISK_FULL
                                      : ::GetLastError());
            (void)relative::MarkForRemoval(out.handle.Get());
            return std::nullopt;
        }
        return candidate;
    }
    detail = WinErrorText(ERROR_FILE_EXISTS);
    return std::nullopt;
}

// The path a trash's record names: relative to the volume root for the
// trash of a volume root, absolute for the trash of %LOCALAPPDATA%.
std::string RecordedPath(const std::string& originalPath, const TrashFolders& trash) {
    if (!trash.topFolder)
        return originalPath;
    std::string top = *trash.topFolder;
    if (!top.empty() && top.back() != '\\')
        top += '\\';
    if (originalPath.size() > top.size() && originalPath.compare(0, top.size(), top) == 0)
        return originalPath.substr(top.size());
    return originalPath;
}

std::optional<FileIdentity> EntryIdentity(const FolderHandle& folder, const std::string& name) {
    const auto facts = InspectEntry(folder, name);
    if (!facts)
        return std::nullopt;
    return facts->identity;
}

bool SameFile(const std::optional<FileIdentity>& found, const FileIdentity& kept) {
    return found && found->key == kept.key;
}

} // namespace

struct TrashPlace::State {
    enum class Stage { None, Reserved, Linked, Moved, Done };
    Stage stage = Stage::None;
    TrashOutcome reservation;
    FolderHandle folder; // the file's folder
    std::string name;
    FolderHandle files;
    FolderHandle info;
    std::string trashName; // in files\; the record adds kRecordSuffix
    std::string trashedPath;
    FileIdentity kept; // the file as the trash holds it

    void RemoveRecord() const {
        (void)relative::Remove(Native(info), Wide(trashName + kRecordSuffix));
    }

    struct Record {
        std::string originalPath;
        std::string base; // the name it is kept under, before a number is added
        RecordTime time;
    };

    bool TakePlaceIn(TrashFolders& trash, const Record& record, std::string& detail) {
        const auto written = WriteRecord(
            trash, record.base,
            TrashInfoText(RecordedPath(record.originalPath, trash), record.time), detail);
        if (!written)
            return false;
        files = std::move(trash.files);
        info = std::move(trash.info);
        trashName = *written;
        trashedPath = trash.root + "\\files\\" + *written;
        stage = Stage::Reserved;
        return true;
    }

    // The trash of %LOCALAPPDATA% for a file on its volume; only for a file
    // on another volume the trash at that volume's root (made when missing).
    void Reserve(DWORD volume, const Record& record) {
        std::string detail = WinErrorText(ERROR_NOT_SAME_DEVICE);
        bool homeVolume = false;
        auto trash = HomeTrash(volume, homeVolume, detail);
        if (!trash && !homeVolume)
            trash = VolumeTrash(Native(folder), volume, detail);
        if (trash && TakePlaceIn(*trash, record, detail))
            return;
        reservation = TrashOutcome{TrashFailure::NoTrash, detail};
    }
};

// No flush of a whole volume is at hand here: each step flushes its own,
// whatever the caller asks.
TrashPlace::TrashPlace(const FolderHandle& folder, const std::string& name, Flush)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.folder = HeldAgain(folder);
    s.name = name;
    if (!s.folder.Valid() || !IsEntryName(name)) {
        s.reservation = TrashOutcome{TrashFailure::NotMoved, WinErrorText(ERROR_INVALID_PARAMETER)};
        return;
    }
    const relative::Opened file =
        relative::Open(Native(s.folder), Wide(name), FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
    const auto volume = file.Ok() ? VolumeOf(file.handle.Get()) : std::nullopt;
    if (!volume) {
        s.reservation =
            TrashOutcome{TrashFailure::NotMoved,
                         file.Ok() ? WinErrorText(::GetLastError()) : NtStatusText(file.status)};
        return;
    }
    const std::string folderPath = FinalPathOf(Native(s.folder)).value_or("");
    if (folderPath.empty()) {
        s.reservation = TrashOutcome{TrashFailure::NoTrash, WinErrorText(ERROR_PATH_NOT_FOUND)};
        return;
    }
    const std::string original = folderPath + (folderPath.back() == '\\' ? "" : "\\") + name;
    s.Reserve(*volume, State::Record{original, TrashNameBase(name), LocalTimeNow()});
}

TrashPlace::~TrashPlace() {
    GiveBack();
}

const TrashOutcome& TrashPlace::Reservation() const {
    return state_->reservation;
}

const std::string& TrashPlace::TrashedPath() const {
    return state_->trashedPath;
}

TrashOutcome TrashPlace::Keep(Kept* how, const FileIdentity* expected) {
    State& s = *state_;
    if (s.stage != State::Stage::Reserved)
        return TrashOutcome{TrashFailure::NotMoved, WinErrorText(ERROR_INVALID_PARAMETER)};
    const relative::Opened file =
        relative::Open(Native(s.folder), Wide(s.name), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                       FILE_OPEN, FILE_NON_DIRECTORY_FILE);
    const NTSTATUS linked =
        file.Ok() ? relative::Link(file.handle.Get(), Native(s.files), Wide(s.trashName))
                  : file.status;
    if (linked == relative::kSuccess) {
        const auto found = EntryIdentity(s.files, s.trashName);
        if (!found || (expected != nullptr && *found != *expected)) {
            // Only a second name goes: the file still stands under its own.
            (void)relative::Remove(Native(s.files), Wide(s.trashName));
            return found ? TrashOutcome{TrashFailure::NotTheFile, WinErrorText(ERROR_FILE_EXISTS)}
                         : TrashOutcome{TrashFailure::NotMoved, WinErrorText(ERROR_FILE_NOT_FOUND)};
        }
        s.kept = *found;
        s.stage = State::Stage::Linked;
        if (how != nullptr)
            *how = Kept::AsLink;
        return {};
    }
    switch (linked) {
    case relative::kNotSupported:         // a volume without hard links
    case relative::kInvalidDeviceRequest: // (FAT says so)
    case relative::kTooManyLinks:         // the file has as many names as it may
    case relative::kAccessDenied:         // we may not touch its attributes (another's file)
        break;
    default:
        return TrashOutcome{TrashFailure::NotMoved, NtStatusText(linked)};
    }
    if (how != nullptr)
        *how = Kept::ByMove;
    return MoveIn(expected);
}

TrashOutcome TrashPlace::MoveIn(const FileIdentity* expected) {
    State& s = *state_;
    if (s.stage != State::Stage::Reserved)
        return TrashOutcome{TrashFailure::NotMoved, WinErrorText(ERROR_INVALID_PARAMETER)};
    {
        const relative::Opened file = relative::Open(Native(s.folder), Wide(s.name),
                                                     DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
        const NTSTATUS moved = file.Ok() ? relative::Rename(file.handle.Get(), Native(s.files),
                                                            Wide(s.trashName), false)
                                         : file.status;
        if (moved != relative::kSuccess)
            return TrashOutcome{TrashFailure::NotMoved, NtStatusText(moved)};
    }
    const auto found = EntryIdentity(s.files, s.trashName);
    if (found)
        s.kept = *found;
    s.stage = State::Stage::Moved;
    if (expected != nullptr && (!found || *found != *expected)) {
        GiveBack(); // the file swapped in goes back where it was
        return TrashOutcome{TrashFailure::NotTheFile, WinErrorText(ERROR_FILE_EXISTS)};
    }
    return {};
}

void TrashPlace::GiveBack() {
    State& s = *state_;
    switch (s.stage) {
    case State::Stage::None:
    case State::Stage::Done:
        return;
    case State::Stage::Reserved:
        s.RemoveRecord();
        break;
    case State::Stage::Linked:
        // Only while the file still stands under its own name is the link a
        // second name; otherwise it is all that is left of the file.
        if (!SameFile(EntryIdentity(s.folder, s.name), s.kept))
            break;
        if (relative::Remove(Native(s.files), Wide(s.trashName)) == relative::kSuccess)
            s.RemoveRecord();
        break;
    case State::Stage::Moved: {
        if (!SameFile(EntryIdentity(s.files, s.trashName), s.kept))
            break;
        const relative::Opened file = relative::Open(Native(s.files), Wide(s.trashName),
                                                     DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
        if (file.Ok() && relative::Rename(file.handle.Get(), Native(s.folder), Wide(s.name),
                                          false) == relative::kSuccess)
            s.RemoveRecord();
        break;
    }
    }
    s.stage = State::Stage::Done;
}

void TrashPlace::Confirm() {
    state_->stage = State::Stage::Done;
}

namespace {

// A kept file's files\ folder, opened without following a reparse point,
// and whether its trash is the user's own.
struct TrashedAt {
    TrashOutcome trust;
    FolderHandle files;
    FolderHandle info; // the records' folder beside files\, when the trash is trusted
    std::string name;
};

TrashOutcome OwnershipOutcome(Ownership ownership) {
    switch (ownership) {
    case Ownership::Own:
        break;
    case Ownership::NotOwned:
        return TrashOutcome{TrashFailure::NotOwned, WinErrorText(ERROR_ACCESS_DENIED)};
    case Ownership::OpenToOthers:
        return TrashOutcome{TrashFailure::OpenToOthers, WinErrorText(ERROR_ACCESS_DENIED)};
    }
    return {};
}

std::string LastPart(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Whether a folder of that name is a trash the program makes: the one of
// %LOCALAPPDATA% or one at a volume root, for this user.
bool IsTrashName(const std::string& name) {
    return name == kHomeTrashName || name == kVolumeTrashPrefix + UserSidText();
}

// The key of the folder at the system path `path` (links followed: the
// user's profile may lie behind one), if it opens.
std::optional<FileKey> FolderKeyAt(const std::wstring& path) {
    const WinHandle folder(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, relative::kShareAll,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
    const auto facts = folder.Valid() ? FactsOf(folder.Get()) : std::nullopt;
    return facts ? std::optional<FileKey>(facts->identity.key) : std::nullopt;
}

// Whether the folder `trash`, named `trashName` in `parent`, is where a
// trash of the user's is kept: the one of %LOCALAPPDATA%, or one at the
// root of a volume. A folder elsewhere laid out like a trash is not one.
bool IsUsersTrash(HANDLE trash, HANDLE parent, const std::string& trashName) {
    const auto held = FactsOf(trash);
    if (!held)
        return false;
    if (trashName == kHomeTrashName)
        return FolderKeyAt(SystemPath(ProgramDataFolder() + "\\" + kHomeTrashName)) ==
               held->identity.key;
    const auto above = FactsOf(parent);
    const std::string parentPath = FinalPathOf(parent).value_or("");
    wchar_t root[MAX_PATH + 1] = {};
    return above && !parentPath.empty() &&
           ::GetVolumePathNameW(SystemPath(parentPath).c_str(), root, MAX_PATH + 1) &&
           FolderKeyAt(root) == above->identity.key;
}

TrashedAt OpenTrashed(const std::string& trashedPath) {
    TrashedAt at;
    const auto refused = [&at](DWORD error) {
        at.trust = TrashOutcome{TrashFailure::NotMoved, WinErrorText(error)};
        return std::move(at);
    };
    const std::string filesPath = ParentPath(trashedPath);
    const std::string trashPath = ParentPath(filesPath);
    const std::string above = ParentPath(trashPath);
    at.name = LastPart(trashedPath);
    const std::string trashName = LastPart(trashPath);
    if (!IsEntryName(at.name) || LastPart(filesPath) != "files" || !IsTrashName(trashName) ||
        above.empty())
        return refused(ERROR_INVALID_PARAMETER);
    const FolderHandle parent = OpenFolderWithoutLinks(above + "\\");
    if (!parent.Valid()) {
        at.trust = TrashOutcome{TrashFailure::NotMoved, parent.Error()};
        return at;
    }
    relative::Opened trash =
        relative::OpenFolder(Native(parent), Wide(trashName), READ_CONTROL | FILE_READ_ATTRIBUTES);
    if (!trash.Ok()) {
        at.trust = TrashOutcome{TrashFailure::NotMoved, NtStatusText(trash.status)};
        return at;
    }
    relative::Opened files = relative::OpenFolder(trash.handle.Get(), L"files", READ_CONTROL);
    if (!files.Ok()) {
        at.trust = TrashOutcome{TrashFailure::NotMoved, NtStatusText(files.status)};
        return at;
    }
    // Both files\ and the trash folder above it must be the user's own.
    at.trust = OwnershipOutcome(MakeOwnTrashFolder(files.handle.Get()));
    if (at.trust.Done())
        at.trust = OwnershipOutcome(MakeOwnTrashFolder(trash.handle.Get()));
    if (at.trust.Done() && !IsUsersTrash(trash.handle.Get(), Native(parent), trashName))
        at.trust = TrashOutcome{TrashFailure::NotMoved, WinErrorText(ERROR_INVALID_PARAMETER)};
    if (at.trust.Done()) {
        relative::Opened info = relative::OpenFolder(trash.handle.Get(), L"info");
        if (info.Ok())
            at.info = NativeHandleAccess::Make(WinHandle::AsInteger(info.handle.Release()),
                                               ERROR_SUCCESS);
    }
    at.files =
        NativeHandleAccess::Make(WinHandle::AsInteger(files.handle.Release()), ERROR_SUCCESS);
    return at;
}

std::optional<FileIdentity> RegularFileAt(const FolderHandle& folder, const std::string& name) {
    const auto facts = InspectEntry(folder, name);
    if (!facts || facts->kind != EntryFacts::Kind::File)
        return std::nullopt;
    return facts->identity;
}

// Whether the trash holds the record of the trashed file. A file the
// program puts in a trash has its record from before it goes in until it
// leaves; a files\ folder without one is not where the program put it.
bool HasRecord(const TrashedAt& at) {
    if (!at.info.Valid())
        return false;
    const relative::Opened record =
        relative::Open(Native(at.info), Wide(at.name + kRecordSuffix), FILE_READ_ATTRIBUTES,
                       FILE_OPEN, FILE_NON_DIRECTORY_FILE);
    return record.Ok() && !relative::IsReparsePoint(record.handle.Get());
}

void RemoveRecord(const TrashedAt& at) {
    if (at.info.Valid())
        (void)relative::Remove(Native(at.info), Wide(at.name + kRecordSuffix));
}

} // namespace

TrashedFile InspectKept(const KeptFile& kept) {
    TrashedAt at = OpenTrashed(kept.text);
    TrashedFile found{at.trust, std::nullopt};
    if (at.files.Valid())
        found.file = RegularFileAt(at.files, at.name);
    return found;
}

TrashOutcome RestoreKept(const KeptFile& kept, const FileIdentity& expected,
                         const FolderHandle& folder, const std::string& name, bool replacing) {
    if (!IsEntryName(name) || !folder.Valid())
        return TrashOutcome{TrashFailure::NotMoved, WinErrorText(ERROR_INVALID_PARAMETER)};
    TrashedAt at = OpenTrashed(kept.text);
    if (!at.trust.Done())
        return at.trust;
    if (RegularFileAt(at.files, at.name) != expected)
        return TrashOutcome{TrashFailure::NotTheFile, WinErrorText(ERROR_FILE_NOT_FOUND)};
    if (!HasRecord(at))
        return TrashOutcome{TrashFailure::NotMoved, WinErrorText(ERROR_FILE_NOT_FOUND)};
    {
        const relative::Opened file =
            relative::Open(Native(at.files), Wide(at.name), DELETE | FILE_READ_ATTRIBUTES,
                           FILE_OPEN, FILE_NON_DIRECTORY_FILE);
        const NTSTATUS moved =
            file.Ok() ? relative::Rename(file.handle.Get(), Native(folder), Wide(name), replacing)
                      : file.status;
        if (moved != relative::kSuccess)
            return TrashOutcome{TrashFailure::NotMoved, NtStatusText(moved)};
    }
    // The file is back; its record is no longer true.
    RemoveRecord(at);
    return {};
}

TrashOutcome DropKeptSecondName(const KeptFile& kept, const FileIdentity& expected,
                                const FolderHandle& folder, const std::string& name) {
    TrashedAt at = OpenTrashed(kept.text);
    if (!at.trust.Done())
        return at.trust;
    if (RegularFileAt(at.files, at.name) != expected || RegularFileAt(folder, name) != expected)
        return TrashOutcome{TrashFailure::NotTheFile, WinErrorText(ERROR_FILE_NOT_FOUND)};
    const NTSTATUS removed = relative::Remove(Native(at.files), Wide(at.name));
    if (removed != relative::kSuccess)
        return TrashOutcome{TrashFailure::NotMoved, NtStatusText(removed)};
    RemoveRecord(at);
    return {};
}

} // namespace mirvex::platform
