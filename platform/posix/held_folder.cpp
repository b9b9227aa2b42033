#include "held_folder.h"
#include "file_calls.h"

#include "entry_kind.h"
#include "entry_name.h"
#include "fd.h"
#include "fd_path.h"
#include "native_handle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace mirvex::platform {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// One level at a time: each name opened from its parent with O_NOFOLLOW. A
// link opened so with O_DIRECTORY fails with ENOTDIR or ELOOP.
int OpenLevelByLevel(const std::string& path) {
    Fd current(::open("/", kFolderFlags));
    std::size_t at = 0;
    while (current.Valid() && at < path.size()) {
        while (at < path.size() && path[at] == '/')
            ++at;
        const std::size_t end = path.find('/', at);
        const std::string name = path.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? path.size() : end;
        if (name.empty())
            break;
        if (name == ".")
            continue;
        current.Adopt(::openat(current.Get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
    }
    return current.Release();
}

// A path noted earlier names its folders directly; a ".." could climb out of
// a folder that has been moved since.
bool ClimbsUp(const std::string& path) {
    for (std::size_t at = path.find(".."); at != std::string::npos; at = path.find("..", at + 1)) {
        const bool startsName = at == 0 || path[at - 1] == '/';
        const bool endsName = at + 2 == path.size() || path[at + 2] == '/';
        if (startsName && endsName)
            return true;
    }
    return false;
}

} // namespace

FolderHandle OpenFolderWithoutLinks(const std::string& absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/' || ClimbsUp(absolutePath))
        return NativeHandleAccess::Make(-1, EINVAL);
    int fd = -1;
#ifdef __linux__
    // In one call where the kernel offers it: no link and no ".." on the way.
    open_how how{};
    how.flags = kFolderFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, absolutePath.c_str(), &how, sizeof how));
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == ENAMETOOLONG))
        fd = OpenLevelByLevel(absolutePath);
#else
    fd = OpenLevelByLevel(absolutePath);
#endif
    return NativeHandleAccess::Make(fd, errno);
}

namespace {

// The name under which `parent` holds the folder `child` (one level down).
std::optional<std::string> NameIn(int parent, const struct stat& child) {
    Fd listed(::openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = listed.Valid() ? ::fdopendir(listed.Get()) : nullptr;
    if (dir == nullptr)
        return std::nullopt;
    (void)listed.Release();
    std::optional<std::string> found;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(st, child)) {
            found = std::string(name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The path put together by climbing from the folder to the root and finding
// each folder's name in its parent: slower than asking the system, but of
// any length.
std::optional<std::string> PathByClimbing(int fd) {
    std::vector<std::string> names;
    Fd current(::openat(fd, ".", kFolderFlags));
    for (;;) {
        struct stat here {};
        Fd parent(current.Valid() ? ::openat(current.Get(), "..", kFolderFlags) : -1);
        struct stat up {};
        if (!parent.Valid() || ::fstat(current.Get(), &here) != 0 ||
            ::fstat(parent.Get(), &up) != 0)
            return std::nullopt;
        if (SameFile(here, up))
            break; // the root
        auto name = NameIn(parent.Get(), here);
        if (!name)
            return std::nullopt;
        names.push_back(std::move(*name));
        current = std::move(parent);
    }
    // The names were gathered from the innermost folder out.
    std::reverse(names.begin(), names.end());
    std::string path;
    for (const std::string& name : names)
        path.append("/").append(name);
    return path.empty() ? std::string("/") : path;
}

#ifdef __linux__
// The path the system gives for the descriptor, checked to name it still.
// Nothing when it is too long to give or to check.
std::optional<std::string> PathFromSystem(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    // A folder removed since it was opened is named "PATH (deleted)".
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return std::nullopt;
    return path;
}
#endif

} // namespace

std::optional<std::string> RealPathOfFd(int fd) {
#ifdef __linux__
    if (auto path = PathFromSystem(fd))
        return path;
#endif
    // Beyond the longest path the system names, or without /proc.
    return PathByClimbing(fd);
}

std::optional<std::string> HeldFolderPath(const FolderHandle& folder) {
    return RealPathOfFd(NativeHandleAccess::Fd(folder));
}

std::optional<EntryFacts> InspectEntry(const FolderHandle& folder, const std::string& name) {
    struct stat st {};
    if (!IsEntryName(name) ||
        ::fstatat(NativeHandleAccess::Fd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    EntryFacts facts;
    facts.kind = KindOf(st);
    facts.identity = IdentityFrom(st, NativeHandleAccess::Fd(folder), name.c_str());
    return facts;
}

Expected<Success, RemoveFolderFailure>
RemoveEmptyFolder(const FolderHandle& folder, const std::string& name, const FolderId& expected) {
    using Fails = Failure<RemoveFolderFailure>;
    const auto facts = InspectEntry(folder, name);
    if (!facts)
        return Fails{RemoveFolderFailure::Gone, {}};
    if (facts->kind != EntryFacts::Kind::Folder || !(facts->Folder() == expected))
        return Fails{RemoveFolderFailure::NotAFolder, {}};
    if (::unlinkat(NativeHandleAccess::Fd(folder), name.c_str(), AT_REMOVEDIR) == 0)
        return Success{};
    switch (errno) {
    case ENOTEMPTY:
    case EEXIST:
        return Fails{RemoveFolderFailure::NotEmpty, {}};
    case ENOENT:
        return Fails{RemoveFolderFailure::Gone, {}};
    case ENOTDIR:
        return Fails{RemoveFolderFailure::NotAFolder, {}};
    default:
        return Fails{RemoveFolderFailure::Failed, ErrnoText(errno)};
    }
}

Expected<Success, RenameFolderFailure> RenameFolderWithoutReplacing(const FolderHandle& folder,
                                                                    const std::string& from,
                                                                    const FolderId& expected,
                                                                    const std::string& to) {
    using Fails = Failure<RenameFolderFailure>;
    const auto facts = InspectEntry(folder, from);
    if (!facts || facts->kind != EntryFacts::Kind::Folder || !(facts->Folder() == expected))
        return Fails{RenameFolderFailure::NotTheFolder, ErrnoText(ENOENT)};
    if (!IsEntryName(to))
        return Fails{RenameFolderFailure::Failed, ErrnoText(EINVAL)};
    const int fd = NativeHandleAccess::Fd(folder);
    if (RenameWithoutReplacing(fd, from.c_str(), fd, to.c_str()) == 0)
        return Success{};
    const int error = errno;
    return Fails{error == EEXIST || error == ENOTEMPTY ? RenameFolderFailure::NameTaken
                                                       : RenameFolderFailure::Failed,
                 ErrnoText(error)};
}

} // namespace mirvex::platform
