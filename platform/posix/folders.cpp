// Folders held open, their listings, the look-up of names in them and the
// creation of sub-folders, never following a symbolic link below a folder
// the user named.

#include "entry_kind.h"
#include "fd.h"
#include "file_system.h"
#include "mounts.h"
#include "native_handle.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace mirvex::platform {

namespace {

// A handle only looks names up and opens what is below it; it needs no read
// access of its own where the system offers path-only handles.
#ifdef O_PATH
constexpr int kHandleFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kHandleFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

ListedEntry::Kind KindOfListed(int dirFd, const dirent& e) {
    switch (e.d_type) {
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
    if (::fstatat(dirFd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ListedEntry::Kind::Other;
    return KindOf(st);
}

void SortListing(std::vector<ListedEntry>& entries) {
    auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
    std::sort(entries.begin(), entries.end(), [&](const ListedEntry& a, const ListedEntry& b) {
        const int ra = rank(a.name), rb = rank(b.name);
        if (ra != rb)
            return ra < rb;
        return a.name < b.name; // std::string compares as unsigned bytes
    });
}

} // namespace

FolderHandle NativeHandleAccess::Make(int fd, int error) {
    FolderHandle handle;
    if (fd >= 0) {
        handle.native_ = fd;
        handle.readsEverything_ = ::geteuid() == 0;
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
      readsEverything_(other.readsEverything_) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        if (Valid())
            ::close(NativeHandleAccess::Fd(*this));
        native_ = std::exchange(other.native_, kNone);
        error_ = std::move(other.error_);
        readsEverything_ = other.readsEverything_;
    }
    return *this;
}

FolderHandle OpenNamedFolder(const std::string& path) {
    const int fd = RetryOnInterrupt([&] { return ::open(path.c_str(), kHandleFlags); });
    return NativeHandleAccess::Make(fd, errno);
}

FolderHandle OpenSubfolder(const FolderHandle& parent, const std::string& name) {
    if (!parent.Valid())
        return NativeHandleAccess::Make(-1, ENOENT);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return NativeHandleAccess::Make(-1, EINVAL);
    const int fd = RetryOnInterrupt([&] {
        return ::openat(NativeHandleAccess::Fd(parent), name.c_str(), kHandleFlags | O_NOFOLLOW);
    });
    // A link there gives ELOOP, or ENOTDIR where path-only handles are used.
    return NativeHandleAccess::Make(fd, errno);
}

std::optional<FolderId> IdentityOf(const FolderHandle& folder) {
    struct stat st {};
    if (!folder.Valid() || ::fstat(NativeHandleAccess::Fd(folder), &st) != 0)
        return std::nullopt;
    return FolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool IsTopOfFileSystem(const FolderHandle& folder) {
    return folder.Valid() && IsMountTop(NativeHandleAccess::Fd(folder));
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
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? PathTarget::Folder : PathTarget::NotAFolder;
    // A link whose target is gone still stands in its folder.
    if (!path.empty() && ::lstat(path.c_str(), &st) == 0)
        return PathTarget::NotAFolder;
    return PathTarget::Nothing;
}

Listing ListFolder(const FolderHandle& folder) {
    Listing listing;
    if (!folder.Valid()) {
        listing.error = folder.Error().empty() ? ErrnoText(ENOENT) : folder.Error();
        return listing;
    }
    // A fresh open of the folder itself, so that every listing starts at its
    // first entry and the handle stays free of a read position.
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
        listing.entries.push_back(ListedEntry{e->d_name, KindOfListed(fd, *e)});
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
    if (!folder.Valid() || name.empty())
        return {};
    const int dirFd = NativeHandleAccess::Fd(folder);
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG)
            return {};
        // Something may stand there that we cannot see: never take it for
        // missing, so that nothing replaces it.
        return {State::Unreadable};
    }
    if (!S_ISREG(st.st_mode))
        return {State::NotRegular};
    // The superuser may read any regular file; anyone else asks the system,
    // which knows the access lists as well as the mode bits.
    if (!NativeHandleAccess::OpenedBySuperuser(folder) &&
        ::faccessat(dirFd, name.c_str(), R_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return {State::Unreadable};
    return {State::Readable, static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
}

FolderCreation CreateSubfolder(const FolderHandle& parent, const std::string& name) {
    if (!parent.Valid())
        return {false, parent.Error().empty() ? ErrnoText(ENOENT) : parent.Error()};
    const int dirFd = NativeHandleAccess::Fd(parent);
    if (::mkdirat(dirFd, name.c_str(), 0777) == 0)
        return {true, std::nullopt};
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
        return {false, std::nullopt};
    return {false, ErrnoText(error)};
}

} // namespace mirvex::platform
