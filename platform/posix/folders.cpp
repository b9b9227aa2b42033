// Folders held open, their listings, the look-up of names in them and the
// creation of sub-folders, never following a symbolic link below a folder
// the user named.

#include "entry_kind.h"
#include "entry_name.h"
#include "fd.h"
#include "file_system.h"
#include "mounts.h"
#include "native_handle.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

namespace mirvex::platform {

namespace {

// A handle is opened for reading, so that the folder is listed through it
// without opening it again. A folder that cannot be opened so (one that the
// user may enter but not read) is opened, where the system offers path-only
// handles, to look names up only, which needs no read access of its own.
constexpr int kHandleFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#ifdef O_PATH
constexpr int kLookUpOnlyFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#endif

// Opens the folder `name` in `at` (a folder's descriptor or AT_FDCWD), with
// `more` flags besides the handle's own.
FolderHandle OpenFolderHandle(int at, const char* name, int more) {
    int fd = RetryOnInterrupt([&] { return ::openat(at, name, kHandleFlags | more); });
    const bool listable = fd >= 0;
#ifdef O_PATH
    // No folder there, or a link: a path-only handle would fail alike.
    if (fd < 0 && errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
        fd = RetryOnInterrupt([&] { return ::openat(at, name, kLookUpOnlyFlags | more); });
#endif
    // Without following, a link there can only be the name itself: it is
    // not a folder, as the system says when asked for a path-only handle.
    if (fd < 0 && errno == ELOOP && (more & O_NOFOLLOW) != 0)
        errno = ENOTDIR;
    return NativeHandleAccess::Make(fd, errno, listable);
}

// The superuser may read every file. The program never changes its user, so
// this is asked once; a child process may change its own after fork, so it
// asks again.
std::atomic<int> gSuperuser{-1}; // -1 until asked

bool RunsAsSuperuser() {
    static const int forgetInChild =
        ::pthread_atfork(nullptr, nullptr, [] { gSuperuser.store(-1); });
    (void)forgetInChild;
    int known = gSuperuser.load();
    if (known < 0) {
        known = ::geteuid() == 0 ? 1 : 0;
        gSuperuser.store(known);
    }
    return known == 1;
}

ListedEntry::Kind KindOfListed(int dirFd, const char* name, unsigned char type) {
    switch (type) {
    case DT_DIR:
        return ListedEntry::Kind::Folder;
    case DT_REG:
        return ListedEntry::Kind::File;
    case DT_LNK:
        return ListedEntry::Kind::Link;
    case DT_UNKNOWN:
        break;
    default:
        return ListedEntry::Kind::Other;
    }
    // The file system does not say: ask, without following a link.
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ListedEntry::Kind::Other;
    return KindOf(st);
}

void SortListing(std::vector<ListedEntry>& entries) {
    // "." and ".." go first, in that order: picked out once, rather than
    // looked for at every comparison.
    const auto dots = std::partition(entries.begin(), entries.end(), [](const ListedEntry& e) {
        return e.name == "." || e.name == "..";
    });
    std::sort(entries.begin(), dots, [](const ListedEntry& a, const ListedEntry& b) {
        return a.name.size() < b.name.size();
    });
    std::sort(dots, entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
        return a.name < b.name; // std::string compares as unsigned bytes
    });
}

} // namespace

FolderHandle NativeHandleAccess::Make(int fd, int error, bool listable) {
    FolderHandle handle;
    if (fd >= 0) {
        handle.native_ = fd;
        handle.readsEverything_ = RunsAsSuperuser();
        handle.listable_ = listable;
    } else
        handle.error_ = ErrnoText(error);
    return handle;
}

FolderHandle::~FolderHandle() {
    if (Valid())
        ::close(NativeHandleAccess::Fd(*this));
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : native_(std::exchange(other.native_, kNone)), error_(std::move(other.error_)),
      readsEverything_(other.readsEverything_), listable_(other.listable_), listed_(other.listed_) {
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        if (Valid())
            ::close(NativeHandleAccess::Fd(*this));
        native_ = std::exchange(other.native_, kNone);
        error_ = std::move(other.error_);
        readsEverything_ = other.readsEverything_;
        listable_ = other.listable_;
        listed_ = other.listed_;
    }
    return *this;
}

FolderHandle OpenNamedFolder(const std::string& path) {
    return OpenFolderHandle(AT_FDCWD, path.c_str(), 0);
}

FolderHandle OpenSubfolder(const FolderHandle& parent, const std::string& name) {
    if (!parent.Valid())
        return NativeHandleAccess::Make(-1, ENOENT);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return NativeHandleAccess::Make(-1, EINVAL);
    return OpenFolderHandle(NativeHandleAccess::Fd(parent), name.c_str(), O_NOFOLLOW);
}

FolderHandle AnotherHandle(const FolderHandle& folder) {
    if (!folder.Valid())
        return NativeHandleAccess::Make(-1, ENOENT);
    // "." is the folder itself, never a link.
    return OpenFolderHandle(NativeHandleAccess::Fd(folder), ".", 0);
}

std::optional<FolderId> IdentityOf(const FolderHandle& folder) {
    struct stat st {};
    if (!folder.Valid() || ::fstat(NativeHandleAccess::Fd(folder), &st) != 0)
        return std::nullopt;
    return KeyOf(st);
}

bool IsTopOfFileSystem(const FolderHandle& folder) {
    return folder.Valid() && IsMountTop(NativeHandleAccess::Fd(folder));
}

// The desktops' trash of a file system: ".Trash" (shared, with a folder for
// each user) or ".Trash-" and a user number.
TopFolderKind KindOfTopFolder(const std::string& name) {
    constexpr std::string_view kShared = ".Trash";
    const std::string_view view = name;
    if (!view.starts_with(kShared))
        return TopFolderKind::Ordinary;
    const std::string_view rest = view.substr(kShared.size());
    const bool trash =
        rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                         rest.find_first_not_of("0123456789", 1) == std::string_view::npos);
    return trash ? TopFolderKind::Trash : TopFolderKind::Ordinary;
}

std::optional<std::string> RealPathOf(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::nullopt;
    std::string result = resolved;
    std::free(resolved);
    return result;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

PathTarget WhatPathNames(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return PathTarget::Folder;
        if (S_ISREG(st.st_mode))
            return PathTarget::File;
        if (S_ISFIFO(st.st_mode))
            return PathTarget::Pipe;
        if (S_ISSOCK(st.st_mode))
            return PathTarget::Socket;
        return PathTarget::Device; // a character or block device
    }
    // A link whose target is gone (or that leads round in a loop) still
    // stands in its folder.
    if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return PathTarget::LinkToNothing;
    return PathTarget::Nothing;
}

namespace {

#ifdef __linux__
// Reads the entries of a listable handle through its own descriptor, from
// the first entry on: a handle listed before is turned back to it.
void ReadHeldEntries(const FolderHandle& folder, Listing& listing, NameFilter keep) {
    const int fd = NativeHandleAccess::Fd(folder);
    if (NativeHandleAccess::NoteListed(folder) && ::lseek(fd, 0, SEEK_SET) != 0) {
        listing.error = ErrnoText(errno);
        return;
    }
    alignas(struct dirent64) char buffer[32768];
    for (;;) {
        const ssize_t read =
            RetryOnInterrupt([&] { return ::getdents64(fd, buffer, sizeof buffer); });
        if (read <= 0) {
            if (read < 0)
                listing.error = ErrnoText(errno); // the entries read so far still count
            return;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(read);) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
            std::string name = e->d_name;
            if (keep == nullptr || keep(name))
                listing.entries.push_back(
                    ListedEntry{std::move(name), KindOfListed(fd, e->d_name, e->d_type)});
            at += e->d_reclen;
        }
    }
}
#endif

} // namespace

Listing ListFolder(const FolderHandle& folder) {
    return ListFolder(folder, nullptr);
}

Listing ListFolder(const FolderHandle& folder, NameFilter keep) {
    Listing listing;
    if (!folder.Valid()) {
        listing.error = folder.Error().empty() ? ErrnoText(ENOENT) : folder.Error();
        return listing;
    }
#ifdef __linux__
    if (NativeHandleAccess::Listable(folder)) {
        ReadHeldEntries(folder, listing, keep);
        SortListing(listing.entries);
        return listing;
    }
#endif
    // A fresh open of the folder itself, which fails with the system's
    // words when the folder may not be read.
    const int fd = RetryOnInterrupt([&] {
        return ::openat(NativeHandleAccess::Fd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    });
    if (fd < 0) {
        listing.error = ErrnoText(errno);
        return listing;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        listing.error = ErrnoText(errno);
        ::close(fd);
        return listing;
    }
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (e == nullptr) {
            if (errno != 0)
                listing.error = ErrnoText(errno); // the entries read so far still count
            break;
        }
        std::string name = e->d_name;
        if (keep == nullptr || keep(name))
            listing.entries.push_back(
                ListedEntry{std::move(name), KindOfListed(fd, e->d_name, e->d_type)});
    }
    ::closedir(dir);
    SortListing(listing.entries);
    return listing;
}

Listing ListFolder(const std::string& folder) {
    return ListFolder(OpenNamedFolder(folder));
}

FileLookup LookUpFile(const FolderHandle& folder, const std::string& name) {
    using State = FileLookup::State;
    // An empty name would stand for the folder itself.
    if (!folder.Valid() || !IsEntryName(name))
        return {};
    const int dirFd = NativeHandleAccess::Fd(folder);
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG)
            return {};
        // Something may stand there that we cannot see: never take it for
        // missing, so that nothing replaces it.
        return FileLookup{{}, State::Unreadable};
    }
    if (!S_ISREG(st.st_mode))
        return FileLookup{{}, State::NotRegular};
    // The superuser may read any regular file; anyone else asks the system,
    // which knows the access lists as well as the mode bits.
    if (!NativeHandleAccess::OpenedBySuperuser(folder) &&
        ::faccessat(dirFd, name.c_str(), R_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return FileLookup{{}, State::Unreadable};
    return FileLookup{SizeAndTimeOf(st), State::Readable, st.st_nlink > 1};
}

std::optional<unsigned> PermissionBitsOf(const FolderHandle& folder) {
    struct stat st {};
    if (!folder.Valid() || ::fstat(NativeHandleAccess::Fd(folder), &st) != 0)
        return std::nullopt;
    return static_cast<unsigned>(st.st_mode & 07777);
}

FolderCreation CreateSubfolder(const FolderHandle& parent, const std::string& name,
                               unsigned permissions) {
    using NotCreated = Failure<CreateFolderFailure>;
    if (!parent.Valid())
        return NotCreated{CreateFolderFailure::NotCreated,
                          parent.Error().empty() ? ErrnoText(ENOENT) : parent.Error()};
    if (!IsEntryName(name))
        return NotCreated{CreateFolderFailure::NotCreated, ErrnoText(EINVAL)};
    const int dirFd = NativeHandleAccess::Fd(parent);
    // The system applies the umask, and keeps of the special bits what it
    // keeps for a folder (on Linux the sticky bit; the set-group bit comes
    // from the parent).
    const auto mode = static_cast<mode_t>((permissions & 07777) | S_IRWXU);
    if (::mkdirat(dirFd, name.c_str(), mode) == 0)
        return true;
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
        return false; // already there
    return NotCreated{CreateFolderFailure::NotCreated, ErrnoText(error)};
}

} // namespace mirvex::platform
