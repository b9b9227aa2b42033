#include "trash.h"

#include "entry_kind.h"
#include "entry_name.h"
#include "fd.h"
#include "fd_path.h"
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
        if (here.st_dev == up.st_dev && here.st_ino == up.st_ino)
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
    if (name.size() <= kLongest)
        return name;
    std::size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

RecordTime LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return RecordTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     local.tm_sec};
}

bool WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

int RenameNoReplace(int fromFd, const char* from, int toFd, const char* to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    // Not offered by this file system: check, then rename (a small window).
    struct stat st {};
    if (::fstatat(toFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromFd, from, toFd, to);
}

bool SameFile(int dirFd, const std::string& name, const struct stat& kept) {
    struct stat st {};
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           st.st_dev == kept.st_dev && st.st_ino == kept.st_ino;
}

// Writes the record of a file in `trash` under a name that neither files/
// nor info/ has yet. Gives the name, or nothing (and why) when the trash
// cannot take a record.
std::optional<std::string> WriteRecord(const TrashFolders& trash, const std::string& base,
                                       const std::string& record, std::string& detail) {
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
        const bool written = WriteAll(out.Get(), record);
        const int writeError = errno;
        if (!written || ::close(out.Release()) != 0) {
            detail = ErrnoText(written ? errno : writeError);
            (void)::unlinkat(trash.info.Get(), recordName.c_str(), 0);
            return std::nullopt;
        }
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
// dropped and the trash looked for afresh. The engine runs on one thread.
struct LastTrash {
    std::string dataFolder;
    MountKey mount;
    TrashFolders folders;
};

std::optional<LastTrash>& LastTrashUsed() {
    static std::optional<LastTrash> last;
    return last;
}

} // namespace

struct TrashPlace::State {
    enum class Stage { None, Reserved, Linked, Moved, Done };
    Stage stage = Stage::None;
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
};

TrashPlace::TrashPlace(const FolderHandle& folder, const std::string& name)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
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
    const std::string originalPath = JoinFullPath(*folderPath, name);
    const std::string base = TrashNameBase(name);
    const RecordTime now = LocalTimeNow();
    std::string detail = ErrnoText(EXDEV);

    auto take = [&](const TrashFolders& trash) {
        std::string recorded = originalPath;
        if (trash.topFolder) {
            const std::string& top = *trash.topFolder;
            if (top == "/")
                recorded = originalPath.substr(1);
            else if (originalPath.compare(0, top.size() + 1, top + "/") == 0)
                recorded = originalPath.substr(top.size() + 1);
        }
        const auto trashName = WriteRecord(trash, base, TrashInfoText(recorded, now), detail);
        if (!trashName)
            return false;
        s.files = Duplicate(trash.files);
        s.info = Duplicate(trash.info);
        s.trashName = *trashName;
        s.trashedPath = trash.root + "/files/" + *trashName;
        s.stage = State::Stage::Reserved;
        return true;
    };

    const std::string dataFolder = UserDataFolder();
    std::optional<LastTrash>& last = LastTrashUsed();
    if (last && last->dataFolder == dataFolder && last->mount == *file) {
        if (take(last->folders))
            return;
        last.reset();
    }
    auto takeAndKeep = [&](std::optional<TrashFolders>& trash) {
        if (!trash || !take(*trash))
            return false;
        last = LastTrash{dataFolder, *file, std::move(*trash)};
        return true;
    };

    // The home trash first; the top folder's trashes are looked for (and
    // made) only for a file on another file system.
    bool homeFileSystem = false;
    if (auto home = HomeTrash(*file, homeFileSystem, detail); takeAndKeep(home))
        return;
    if (homeFileSystem) {
        s.reservation = TrashOutcome{TrashFailure::NoTrash, detail};
        return;
    }
    const Fd top = MountTop(s.folder.Get(), *file);
    const auto topPath = top.Valid() ? RealPathOfFd(top.Get()) : std::nullopt;
    if (topPath) {
        for (const bool shared : {true, false}) {
            if (auto trash = TopTrash(top.Get(), *topPath, *file, shared, detail);
                takeAndKeep(trash))
                return;
        }
    }
    s.reservation = TrashOutcome{TrashFailure::NoTrash, detail};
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
        if (!looked || (expected != nullptr && IdentityFrom(s.kept) != *expected)) {
            // Only a second name goes: the file still stands under its own.
            (void)::unlinkat(s.files.Get(), s.trashName.c_str(), 0);
            return looked ? TrashOutcome{TrashFailure::NotTheFile, ErrnoText(EEXIST)}
                          : TrashOutcome{TrashFailure::NotMoved, ErrnoText(error)};
        }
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
    if (RenameNoReplace(s.folder.Get(), s.name.c_str(), s.files.Get(), s.trashName.c_str()) != 0)
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(errno)};
    (void)::fstatat(s.files.Get(), s.trashName.c_str(), &s.kept, AT_SYMLINK_NOFOLLOW);
    s.stage = State::Stage::Moved;
    if (expected != nullptr && IdentityFrom(s.kept) != *expected) {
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
        if (!SameFile(s.folder.Get(), s.name, s.kept))
            break;
        if (::unlinkat(s.files.Get(), s.trashName.c_str(), 0) == 0)
            s.RemoveRecord();
        break;
    case State::Stage::Moved:
        if (!SameFile(s.files.Get(), s.trashName, s.kept))
            break;
        if (RenameNoReplace(s.files.Get(), s.trashName.c_str(), s.folder.Get(), s.name.c_str()) ==
            0)
            s.RemoveRecord();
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
    return at;
}

std::optional<FileIdentity> RegularFileAt(const FolderHandle& folder, const std::string& name) {
    const auto facts = InspectEntry(folder, name);
    if (!facts || facts->kind != EntryFacts::Kind::File)
        return std::nullopt;
    return facts->identity;
}

// Whether the trash whose files/ folder is `filesFd` holds the record of
// `trashName`. A file the program puts in a trash has its record from
// before it goes in until it leaves; a files/ folder without one is not
// where the program put it.
bool HasRecord(int filesFd, const std::string& trashName) {
    Fd trash(::openat(filesFd, "..", kFolderFlags));
    Fd info(trash.Valid() ? ::openat(trash.Get(), "info", kFolderFlags | O_NOFOLLOW) : -1);
    struct stat st {};
    return info.Valid() &&
           ::fstatat(info.Get(), (trashName + kRecordSuffix).c_str(), &st, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           S_ISREG(st.st_mode);
}

void RemoveRecordOf(int filesFd, const std::string& trashName) {
    Fd trash(::openat(filesFd, "..", kFolderFlags));
    if (!trash.Valid())
        return;
    Fd info(::openat(trash.Get(), "info", kFolderFlags | O_NOFOLLOW));
    if (info.Valid())
        (void)::unlinkat(info.Get(), (trashName + kRecordSuffix).c_str(), 0);
}

} // namespace

TrashedFile InspectTrashed(const std::string& trashedPath) {
    TrashedAt at = OpenTrashed(trashedPath);
    TrashedFile found{at.trust, std::nullopt};
    if (at.files.Valid())
        found.file = RegularFileAt(at.files, at.name);
    return found;
}

TrashOutcome TakeBackFromTrash(const std::string& trashedPath, const FileIdentity& expected,
                               const FolderHandle& folder, const std::string& name,
                               bool replacing) {
    if (!IsEntryName(name))
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(EINVAL)};
    TrashedAt at = OpenTrashed(trashedPath);
    if (!at.trust.Done())
        return at.trust;
    const int filesFd = NativeHandleAccess::Fd(at.files);
    if (RegularFileAt(at.files, at.name) != expected)
        return TrashOutcome{TrashFailure::NotTheFile, ErrnoText(ENOENT)};
    if (!HasRecord(filesFd, at.name))
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(ENOENT)};
    const int to = NativeHandleAccess::Fd(folder);
    const int renamed = replacing ? ::renameat(filesFd, at.name.c_str(), to, name.c_str())
                                  : RenameNoReplace(filesFd, at.name.c_str(), to, name.c_str());
    if (renamed != 0)
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(errno)};
    // The file is back; its record is no longer true.
    RemoveRecordOf(filesFd, at.name);
    return {};
}

TrashOutcome DropSecondName(const std::string& trashedPath, const FileIdentity& expected,
                            const FolderHandle& folder, const std::string& name) {
    TrashedAt at = OpenTrashed(trashedPath);
    if (!at.trust.Done())
        return at.trust;
    const int filesFd = NativeHandleAccess::Fd(at.files);
    if (RegularFileAt(at.files, at.name) != expected || RegularFileAt(folder, name) != expected)
        return TrashOutcome{TrashFailure::NotTheFile, ErrnoText(ENOENT)};
    if (::unlinkat(filesFd, at.name.c_str(), 0) != 0)
        return TrashOutcome{TrashFailure::NotMoved, ErrnoText(errno)};
    RemoveRecordOf(filesFd, at.name);
    return {};
}

} // namespace mirvex::platform
