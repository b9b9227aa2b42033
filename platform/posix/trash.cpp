// The user's trash, laid out as the freedesktop.org desktops share it, so
// that every file manager shows what is in it and can put it back: a
// files/ folder holding the trashed files and an info/ folder holding one
// NAME.trashinfo record for each.
//
// A file goes to the home trash ($XDG_DATA_HOME/Trash) when it lies on the
// same file system (and mount) as that trash; otherwise to the trash at the
// top folder of its own mount: $topdir/.Trash/$uid when the administrator
// has made a shared .Trash (a real folder with the sticky bit), else
// $topdir/.Trash-$uid, made with mode 0700 when missing. A file never
// crosses to another file system, so putting it in the trash is a rename
// or a link, never a copy.
//
// A trash is used only when it is the user's own: its folders belong to
// the user the program runs as, and are closed to others (a folder of the
// user's open to others is closed first; on a file system that holds no
// modes, an open mode is accepted, as the desktops accept it).
//
// A kept file's token is its path in the trash's files/ folder.

#include "trash.h"

#include "entry_kind.h"
#include "entry_name.h"
#include "fd.h"
#include "fd_path.h"
#include "file_calls.h"
#include "held_folder.h"
#include "mounts.h"
#include "native_handle.h"
#include "own_files.h"
#include "path_parts.h"
#include "trash_info.h"
#include "user_folders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace mirvex::platform {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr const char* kRecordSuffix = ".trashinfo";

// An opened trash: its files/ and info/ folders, and the paths a record and
// the journal need.
struct TrashFolders {
    Fd files;
    Fd info;
    std::string root; // the trash folder's absolute path, without links
    // The top folder whose trash this is: a record there names the file
    // relative to it. Empty for the home trash, whose records are absolute.
    std::optional<std::string> topFolder;
};

// Whether the trash folder held by `fd` is the user's own; says why not.
bool OwnTrashFolder(int fd, std::string& detail) {
    if (MakeOwnTrashFolder(fd) == Ownership::Own)
        return true;
    detail = ErrnoText(EACCES);
    return false;
}

std::optional<TrashFolders> FoldersIn(int trashFd, const MountKey& file, std::string& detail) {
    if (!OwnTrashFolder(trashFd, detail))
        return std::nullopt;
    TrashFolders folders;
    for (const char* part : {"files", "info"}) {
        if (::mkdirat(trashFd, part, 0700) != 0 && errno != EEXIST) {
            detail = ErrnoText(errno);
            return std::nullopt;
        }
        Fd fd(::openat(trashFd, part, kFolderFlags | O_NOFOLLOW));
        if (!fd.Valid()) {
            detail = ErrnoText(errno);
            return std::nullopt;
        }
        if (!OwnTrashFolder(fd.Get(), detail))
            return std::nullopt;
        (part[0] == 'f' ? folders.files : folders.info) = std::move(fd);
    }
    const auto mount = MountAt(folders.files.Get(), "", AT_EMPTY_PATH);
    if (!mount || !(*mount == file)) {
        detail = ErrnoText(EXDEV);
        return std::nullopt;
    }
    const auto root = RealPathOfFd(trashFd);
    if (!root) {
        detail = ErrnoText(ENOENT);
        return std::nullopt;
    }
    folders.root = *root;
    return folders;
}

// The home trash, for a file on its file system; `ours` says whether the
// file is, even when that trash cannot take it (then no other trash may).
std::optional<TrashFolders> HomeTrash(const MountKey& file, bool& ours, std::string& detail) {
    const std::string trash = UserDataFolder() + "/Trash";
    // The trash may not exist yet: the nearest folder on its way tells its
    // file system. It is made only for a file that it can take.
    std::string probe = trash;
    std::optional<MountKey> mount;
    while (!(mount = MountAt(AT_FDCWD, probe.c_str(), 0)) && errno == ENOENT && probe != "/") {
        const std::size_t slash = probe.rfind('/');
        probe = slash == 0 || slash == std::string::npos ? "/" : probe.substr(0, slash);
    }
    ours = mount && *mount == file;
    if (!ours)
        return std::nullopt;
    MakeUserFolders(trash);
    Fd fd(::open(trash.c_str(), kFolderFlags));
    if (!fd.Valid()) {
        detail = ErrnoText(errno);
        return std::nullopt;
    }
    return FoldersIn(fd.Get(), file, detail);
}

// The top folder of the mount that holds `folderFd`: climbs ".." while the
// parent is on the same mount.
Fd MountTop(int folderFd, const MountKey& file) {
    Fd current(::openat(folderFd, ".", kFolderFlags));
    while (current.Valid()) {
        Fd parent(::openat(current.Get(), "..", kFolderFlags));
        struct stat here {};
        struct stat up {};
        if (!parent.Valid() || ::fstat(current.Get(), &here) != 0 ||
            ::fstat(parent.Get(), &up) != 0)
            break;
        if (SameFile(here, up))
            break; // the root
        const auto mount = MountAt(parent.Get(), "", AT_EMPTY_PATH);
        if (!mount || !(*mount == file))
            break;
        current = std::move(parent);
    }
    return current;
}

std::optional<TrashFolders> TopTrash(int topFd, const std::string& topPath, const MountKey& file,
                                     bool shared, std::string& detail) {
    const std::string uid = std::to_string(::geteuid());
    Fd parent;
    std::string name;
    if (shared) {
        // $topdir/.Trash: made by the administrator; used only when it is a
        // real folder with the sticky bit, so no user can take another's.
        parent.Adopt(::openat(topFd, ".Trash", kFolderFlags | O_NOFOLLOW));
        struct stat st {};
        if (!parent.Valid() || ::fstat(parent.Get(), &st) != 0 || (st.st_mode & S_ISVTX) == 0)
            return std::nullopt;
        name = uid;
    } else {
        parent.Adopt(::openat(topFd, ".", kFolderFlags));
        name = ".Trash-" + uid;
    }
    if (::mkdirat(parent.Get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        detail = ErrnoText(errno);
        return std::nullopt;
    }
    Fd own(::openat(parent.Get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!own.Valid()) {
        detail = ErrnoText(errno);
        return std::nullopt;
    }
    // Ours alone (FoldersIn checks): a folder of that name that someone
    // else made, or opened to others, could be read or emptied by them.
    auto folders = FoldersIn(own.Get(), file, detail);
    if (folders)
        folders->topFolder = topPath;
    return folders;
}

// Leaves `name` whole if it is short enough for a record's name; otherwise
// cuts it, never inside a UTF-8 character.
std::string TrashNameBase(const std::string& name) {
    constexpr std::size_t kLongest = 255 - 10 - 12; // ".trashinfo" and a ".N" suffix
    return ShortenedName(name, kLongest);
}

RecordTime LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return RecordTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Whether `name` in `dirFd` is the file `kept`.
bool IsTheFile(int dirFd, const std::string& name, const struct stat& kept) {
    struct stat st {};
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, kept);
}

// Writes the record of a file in `trash` under a name that neither files/
// nor info/ has yet, flushed with its name unless the caller flushes the
// file system later (`flushNow` false). Gives the name, or nothing (and why)
// when the trash cannot take a record.
std::optional<std::string> WriteRecord(const TrashFolders& trash, const std::string& base,
                                       const std::string& record, bool flushNow,
                                       std::string& detail) {
    for (unsigned attempt = 1; attempt <= 1000; ++attempt) {
        const std::string candidate = attempt == 1 ? base : base + "." + std::to_string(attempt);
        struct stat st {};
        if (::fstatat(trash.files.Get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        const std::string recordName = candidate + kRecordSuffix;
        Fd out(::openat(trash.info.Get(), recordName.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.Valid() && errno == EEXIST)
            continue;
        if (!out.Valid()) {
            detail = ErrnoText(errno);
            return std::nullopt;
        }
        int writeError = 0;
        bool written = WriteAll(out.Get(), record.data(), record.size(), writeError);
        // The record is on the disk, with its name, before the file it
        // tells of moves: a power cut never leaves a kept file without it.
        if (written && flushNow && !SyncFile(out.Get()))
            written = false, writeError = errno;
        if (!written || ::close(out.Release()) != 0) {
            detail = ErrnoText(written ? errno : writeError);
            (void)::unlinkat(trash.info.Get(), recordName.c_str(), 0);
            return std::nullopt;
        }
        if (flushNow)
            SyncFolder(trash.info.Get());
        return candidate;
    }
    detail = ErrnoText(EEXIST);
    return std::nullopt;
}

Fd Duplicate(const Fd& fd) {
    return Fd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
}

// The trash that took the last file, kept open for the next one: a run
// replaces many files in few places, and finding a trash costs a dozen
// look-ups. It serves files of the same mount while the user's data folder
// stays the same; one that no longer takes a record (removed meanwhile) is
// dropped and the trash looked for afresh. Only a walk's own thread keeps
// files (its look-ahead never does).
struct LastTrash {
    std::string dataFolder;
    MountKey mount;
    TrashFolders folders;
};

std::optional<LastTrash>& LastTrashUsed() {
    static std::optional<LastTrash> last;
    return last;
}

// The path a trash's record names: relative to the top folder for the
// trash of a top folder, absolute for the home trash.
std::string RecordedPath(const std::string& originalPath, const TrashFolders& trash) {
    if (!trash.topFolder)
        return originalPath;
    const std::string& top = *trash.topFolder;
    if (top == "/")
        return originalPath.substr(1);
    if (originalPath.compare(0, top.size() + 1, top + "/") == 0)
        return originalPath.substr(top.size() + 1);
    return originalPath;
}

} // namespace

struct TrashPlace::State {
    enum class Stage { None, Reserved, Linked, Moved, Done };
    Stage stage = Stage::None;
    Flush flush = Flush::EachStep;
    TrashOutcome reservation;
    Fd folder; // the file's folder
    std::string name;
    Fd files;
    Fd info;
    std::string trashName; // in files/; the record adds kRecordSuffix
    std::string trashedPath;
    struct stat kept {}; // the file as the trash holds it

    std::string RecordName() const { return trashName + kRecordSuffix; }
    void RemoveRecord() const { (void)::unlinkat(info.Get(), RecordName().c_str(), 0); }

    // What the record says: where the file was, and when it was trashed.
    struct Record {
        std::string originalPath;
        std::string base; // the name it is kept under, before a number is added
        RecordTime time;
    };

    // Writes the record in `trash` and holds its folders: the place is
    // reserved. False (and why) when that trash takes no record.
    bool TakePlaceIn(const TrashFolders& trash, const Record& record, std::string& detail) {
        const auto written =
            WriteRecord(trash, record.base,
                        TrashInfoText(RecordedPath(record.originalPath, trash), record.time),
                        flush == Flush::EachStep, detail);
        if (!written)
            return false;
        files = Duplicate(trash.files);
        info = Duplicate(trash.info);
        if (!files.Valid() || !info.Valid()) {
            // Out of descriptors, say: the record goes, and the words say so.
            detail = ErrnoText(errno);
            (void)::unlinkat(trash.info.Get(), (*written + kRecordSuffix).c_str(), 0);
            return false;
        }
        trashName = *written;
        trashedPath = trash.root + "/files/" + *written;
        stage = Stage::Reserved;
        return true;
    }

    // Reserves a place for a file on the mount `file` in the trash it
    // belongs in: the one used last when it still fits, else the home
    // trash, and only for a file on another file system a trash at the top
    // folder of its own (made when missing).
    void Reserve(const MountKey& file, const Record& record) {
        std::string detail = ErrnoText(EXDEV);
        const std::string dataFolder = UserDataFolder();
        std::optional<LastTrash>& last = LastTrashUsed();
        if (last && last->dataFolder == dataFolder && last->mount == file) {
            if (TakePlaceIn(last->folders, record, detail))
                return;
            last.reset();
        }
        auto takeAndKeep = [&](std::optional<TrashFolders>& trash) {
            if (!trash || !TakePlaceIn(*trash, record, detail))
                return false;
            last = LastTrash{dataFolder, file, std::move(*trash)};
            return true;
        };
        bool homeFileSystem = false;
        if (auto home = HomeTrash(file, homeFileSystem, detail); takeAndKeep(home))
            return;
        if (!homeFileSystem) {
            const Fd top = MountTop(folder.Get(), file);
            const auto topPath = top.Valid() ? RealPathOfFd(top.Get()) : std::nullopt;
            for (const bool shared : {true, false}) {
                if (!topPath)
                    break;
                if (auto trash = TopTrash(top.Get(), *topPath, file, shared, detail);
                    takeAndKeep(trash))
                    return;
            }
        }
        reservation = TrashOutcome{TrashFailure::NoTrash, detail};
    }
};

TrashPlace::TrashPlace(const FolderHandle& folder, const std::string& name, Flush flush)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.flush = flush;
    s.folder.Adopt(::fcntl(NativeHandleAccess::Fd(folder), F_DUPFD_CLOEXEC, 0));
    s.name = name;
    const auto file = s.folder.Valid() ? MountAt(s.folder.Get(), name.c_str(), AT_SYMLINK_NOFOLLOW)
                                       : std::nullopt;
    if (!file || name.find('/') != std::string::npos) {
        s.reservation = TrashOutcome{TrashFailure::NotMoved, ErrnoText(file ? EINVAL : errno)};
        return;
    }
    const auto folderPath = RealPathOfFd(s.folder.Get());
    if (!folderPath) {
        s.reservation = TrashOutcome{TrashFailure::NoTrash, ErrnoText(ENOENT)};
        return;
    }
    s.Reserve(*file,
              State::Record{JoinFullPath(*folderPath, name), TrashNameBase(name), LocalTimeNow()});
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
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(EINVAL)};
    if (::linkat(s.folder.Get(), s.name.c_str(), s.files.Get(), s.trashName.c_str(), 0) == 0) {
        const bool looked =
            ::fstatat(s.files.Get(), s.trashName.c_str(), &s.kept, AT_SYMLINK_NOFOLLOW) == 0;
        const int error = errno;
        if (!looked || (expected != nullptr &&
                        IdentityFrom(s.kept, s.files.Get(), s.trashName.c_str()) != *expected)) {
            // Only a second name goes: the file still stands under its own.
            (void)::unlinkat(s.files.Get(), s.trashName.c_str(), 0);
            return looked ? TrashOutcome{TrashFailure::NotTheFile, ErrnoText(EEXIST)}
                          : TrashOutcome{TrashFailure::NotMoved, ErrnoText(error)};
        }
        // The second name is on the disk before the file's own name is
        // given to what replaces it.
        if (s.flush == Flush::EachStep)
            SyncFolder(s.files.Get());
        s.stage = State::Stage::Linked;
        if (how != nullptr)
            *how = Kept::AsLink;
        return {};
    }
    switch (errno) {
    case EPERM:      // no hard links here, or another user's file under protected links
    case EMLINK:     // the file has as many names as it may
    case EOPNOTSUPP: // (ENOTSUP)
        break;
    default:
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(errno)};
    }
    if (how != nullptr)
        *how = Kept::ByMove;
    return MoveIn(expected);
}

TrashOutcome TrashPlace::MoveIn(const FileIdentity* expected) {
    State& s = *state_;
    if (s.stage != State::Stage::Reserved)
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(EINVAL)};
    // The file leaves its own name only once its record is on the disk,
    // and what the caller left to a later flush with it.
    if (s.flush == Flush::ByCaller && !SyncFileSystem(s.files.Get()))
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(errno)};
    if (RenameWithoutReplacing(s.folder.Get(), s.name.c_str(), s.files.Get(),
                               s.trashName.c_str()) != 0)
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(errno)};
    (void)::fstatat(s.files.Get(), s.trashName.c_str(), &s.kept, AT_SYMLINK_NOFOLLOW);
    SyncFolder(s.files.Get());
    s.stage = State::Stage::Moved;
    if (expected != nullptr &&
        IdentityFrom(s.kept, s.files.Get(), s.trashName.c_str()) != *expected) {
        GiveBack(); // the file swapped in goes back where it was
        return TrashOutcome{TrashFailure::NotTheFile, ErrnoText(EEXIST)};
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
        if (!IsTheFile(s.folder.Get(), s.name, s.kept))
            break;
        if (::unlinkat(s.files.Get(), s.trashName.c_str(), 0) == 0)
            s.RemoveRecord();
        break;
    case State::Stage::Moved:
        if (!IsTheFile(s.files.Get(), s.trashName, s.kept))
            break;
        // Back under its own name, on the disk, before its record goes.
        if (RenameWithoutReplacing(s.files.Get(), s.trashName.c_str(), s.folder.Get(),
                                   s.name.c_str()) == 0) {
            SyncFolder(s.folder.Get());
            s.RemoveRecord();
        }
        break;
    }
    s.stage = State::Stage::Done;
}

void TrashPlace::Confirm() {
    state_->stage = State::Stage::Done;
}

namespace {

// A trashed file's folder in files/ of a trash, opened without following a
// link, when the trash is the user's own.
struct TrashedAt {
    TrashOutcome trust;
    FolderHandle files;
    Fd info; // the records' folder beside files/, when the trash is trusted
    std::string name;
};

TrashOutcome OwnershipOutcome(Ownership ownership) {
    switch (ownership) {
    case Ownership::Own:
        break;
    case Ownership::NotOwned:
        return TrashOutcome{TrashFailure::NotOwned, ErrnoText(EACCES)};
    case Ownership::OpenToOthers:
        return TrashOutcome{TrashFailure::OpenToOthers, ErrnoText(EACCES)};
    }
    return {};
}

// Whether the folder held by `trashFd`, at `trashPath` (opened without
// links), is where a trash of the user's is kept: the home trash, or one at
// the top folder of a file system ($topdir/.Trash-$uid, $topdir/.Trash/$uid).
// A folder elsewhere laid out like a trash is not one.
bool IsUsersTrash(int trashFd, const std::string& trashPath) {
    struct stat held {};
    struct stat home {};
    if (::fstat(trashFd, &held) != 0)
        return false;
    if (::stat((UserDataFolder() + "/Trash").c_str(), &home) == 0 && SameFile(held, home))
        return true;
    const std::string uid = std::to_string(::geteuid());
    const std::string name = NamePart(trashPath);
    Fd parent(::openat(trashFd, "..", kFolderFlags));
    if (!parent.Valid())
        return false;
    if (name == ".Trash-" + uid)
        return IsMountTop(parent.Get());
    const std::string parentPath = FolderPart(trashPath);
    if (name != uid || parentPath.size() < 2 ||
        NamePart(parentPath.substr(0, parentPath.size() - 1)) != ".Trash")
        return false;
    Fd top(::openat(parent.Get(), "..", kFolderFlags));
    return top.Valid() && IsMountTop(top.Get());
}

TrashedAt OpenTrashed(const std::string& trashedPath) {
    TrashedAt at;
    const std::string filesPath = FolderPart(trashedPath);
    at.name = NamePart(trashedPath);
    if (at.name.empty() || filesPath.size() < 2 ||
        NamePart(filesPath.substr(0, filesPath.size() - 1)) != "files") {
        at.trust = TrashOutcome{TrashFailure::NotMoved, ErrnoText(EINVAL)};
        return at;
    }
    at.files = OpenFolderWithoutLinks(filesPath);
    if (!at.files.Valid()) {
        at.trust = TrashOutcome{TrashFailure::NotMoved, at.files.Error()};
        return at;
    }
    // Both files/ and the trash folder above it must be the user's own.
    const int filesFd = NativeHandleAccess::Fd(at.files);
    Fd trash(::openat(filesFd, "..", kFolderFlags));
    at.trust = OwnershipOutcome(MakeOwnTrashFolder(filesFd));
    if (at.trust.Done())
        at.trust = trash.Valid() ? OwnershipOutcome(MakeOwnTrashFolder(trash.Get()))
                                 : TrashOutcome{TrashFailure::NotMoved, ErrnoText(errno)};
    const std::string trashPath =
        WithoutClosingSeparators(FolderPart(WithoutClosingSeparators(filesPath)));
    if (at.trust.Done() && !IsUsersTrash(trash.Get(), trashPath))
        at.trust = TrashOutcome{TrashFailure::NotMoved, ErrnoText(EINVAL)};
    if (at.trust.Done())
        at.info = Fd(::openat(trash.Get(), "info", kFolderFlags | O_NOFOLLOW));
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
// leaves; a files/ folder without one is not where the program put it.
bool HasRecord(const TrashedAt& at) {
    struct stat st {};
    return at.info.Valid() &&
           ::fstatat(at.info.Get(), (at.name + kRecordSuffix).c_str(), &st, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           S_ISREG(st.st_mode);
}

void RemoveRecord(const TrashedAt& at) {
    if (at.info.Valid())
        (void)::unlinkat(at.info.Get(), (at.name + kRecordSuffix).c_str(), 0);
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
    if (!IsEntryName(name))
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(EINVAL)};
    TrashedAt at = OpenTrashed(kept.text);
    if (!at.trust.Done())
        return at.trust;
    const int filesFd = NativeHandleAccess::Fd(at.files);
    if (RegularFileAt(at.files, at.name) != expected)
        return TrashOutcome{TrashFailure::NotTheFile, ErrnoText(ENOENT)};
    if (!HasRecord(at))
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(ENOENT)};
    const int to = NativeHandleAccess::Fd(folder);
    const int renamed = replacing
                            ? ::renameat(filesFd, at.name.c_str(), to, name.c_str())
                            : RenameWithoutReplacing(filesFd, at.name.c_str(), to, name.c_str());
    if (renamed != 0)
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(errno)};
    // The file is back, on the disk before its record goes: a power cut in
    // between leaves it in the trash with its record, to be restored again.
    SyncFolder(to);
    RemoveRecord(at);
    return {};
}

TrashOutcome DropKeptSecondName(const KeptFile& kept, const FileIdentity& expected,
                                const FolderHandle& folder, const std::string& name) {
    TrashedAt at = OpenTrashed(kept.text);
    if (!at.trust.Done())
        return at.trust;
    const int filesFd = NativeHandleAccess::Fd(at.files);
    if (RegularFileAt(at.files, at.name) != expected || RegularFileAt(folder, name) != expected)
        return TrashOutcome{TrashFailure::NotTheFile, ErrnoText(ENOENT)};
    if (::unlinkat(filesFd, at.name.c_str(), 0) != 0)
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(errno)};
    RemoveRecord(at);
    return {};
}

} // namespace mirvex::platform
