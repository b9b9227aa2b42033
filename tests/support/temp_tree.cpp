/*
 * Makes a uniquely named folder, fills it on request and deletes it again, with free functions to
 * inspect what a test left there. root_ ends in '/', so the methods form a path by plain
 * appending. Removal walks the tree through open folder descriptors, while the creating and
 * reading calls use whole paths.
 */
#include "temp_tree.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mirvex::test {

TempTree::TempTree() : TempTree(fs::temp_directory_path().string()) {}

TempTree::TempTree(const std::string& parent) {
    std::string pattern = (fs::path(parent) / "mirvex-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern + "/";
}

namespace {

// Removes everything in the folder `dirFd`, relative to held folders, so
// that trees deeper than the longest path go too, and never through a link.
void EmptyFolderAt(int dirFd) {
    // Opening "." gives a second descriptor for the listing, because closedir closes the one it
    // was given, while dirFd is still needed below and belongs to the caller.
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr)
        return;
    // The names are gathered before anything is removed, since deleting during readdir may or may
    // not change what it returns.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        struct stat st {};
        // A link to a folder is not followed here, so it counts as a non-folder and is unlinked
        // itself.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            ::fchmodat(dirFd, name.c_str(), 0700, 0); // read-only folders too
            const int sub =
                ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                EmptyFolderAt(sub);
                ::close(sub);
            }
            ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(dirFd, name.c_str(), 0);
        }
    }
}

} // namespace

TempTree::~TempTree() {
    const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        EmptyFolderAt(fd);
        ::close(fd);
    }
    ::rmdir(root_.c_str());
}

std::string TempTree::Path(const std::string& relative) const {
    return root_ + relative;
}

std::string TempTree::Write(const std::string& relative, const std::string& content,
                            std::int64_t lastWrite, std::int32_t nanoseconds) const {
    const std::string path = root_ + relative;
    // The path always has a parent, at least the root folder.
    fs::create_directories(fs::path(path).parent_path());
    {
        // The inner block closes the file before it is dated; a write flushed later would renew
        // the time.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }
    // -1 stands for "leave the time alone", so the second just before 1970 cannot be asked for.
    if (lastWrite != -1) {
        // The first entry is the access time, the second the last write.
        const struct timespec times[2] = {{lastWrite, nanoseconds}, {lastWrite, nanoseconds}};
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
            throw std::runtime_error("cannot date " + path);
    }
    return path;
}

std::string TempTree::MakeFolder(const std::string& relative) const {
    fs::create_directories(root_ + relative);
    // "a" and "a/" both give root_ + "a/", and an empty name gives root_ unchanged.
    return root_ + relative + (relative.empty() || relative.back() == '/' ? "" : "/");
}

// A file that does not open gives empty text, the same as an empty file; Exists tells them apart.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so a link that leads nowhere still exists.
    return ::lstat(path.c_str(), &st) == 0;
}

std::int64_t LastWriteNs(const std::string& path) {
    struct stat st {};
    // Follows links, and gives -1 on failure; 5 seconds and 20 nanoseconds give 5000000020.
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

unsigned PermissionBits(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    // The mask drops the file type but keeps set-user-id, set-group-id and sticky bits besides the
    // usual nine.
    return st.st_mode & 07777;
}

std::string ListNames(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that does not open gives the same empty text as an empty folder.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
    // The C library's calendar, not the program's: tests check the one
    // against the other.
    struct tm parts {};
    // struct tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return static_cast<std::int64_t>(::timegm(&parts));
}

} // namespace mirvex::test
