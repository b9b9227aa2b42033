// Changes in held folders, as inotify tells them.

#include "change_watch.h"

#include "fd.h"
#include "native_handle.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <sys/inotify.h>
#include <sys/vfs.h>

namespace mirvex::platform {

namespace {

// Everything that can make a file look otherwise than when it was looked
// up: its content, its dates, mode or owner, its name coming or going; and
// the folder itself going away. Reading tells nothing.
constexpr std::uint32_t kTold = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// File systems whose every change goes through this system's own kernel,
// which then tells of it. A network file system's files change on the
// server or on other clients, a user-space one's wherever its program
// takes them from, an overlay's in its layers beneath: none of these is
// told, so there, as on a file system not named here, every name is looked
// at again.
bool ChangesAreSeenHere(long type) {
    switch (static_cast<unsigned long>(type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // XFS
    case 0x9123683E: // Btrfs
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
    case 0xF2F52010: // F2FS
    case 0x3153464A: // JFS
    case 0x52654973: // ReiserFS
    case 0xCA451A4E: // bcachefs
    case 0x2FC12FC1: // ZFS
    case 0x4D44:     // FAT
    case 0x2011BAB0: // exFAT
    case 0x5346544E: // NTFS
    case 0x482B:     // HFS+
    case 0x3434:     // NILFS
    case 0x15013346: // UDF
        return true;
    default:
        return false;
    }
}

class InotifyWatch final : public ChangeWatch {
public:
    explicit InotifyWatch(int fd) : inotify_(fd) {}

    std::optional<WatchToken> Watch(const FolderHandle& folder) override {
        if (!folder.Valid())
            return std::nullopt;
        const int fd = NativeHandleAccess::Fd(folder);
        struct statfs system {};
        if (::fstatfs(fd, &system) != 0 || !ChangesAreSeenHere(system.f_type))
            return std::nullopt;
        // The very folder held, whatever its path has become: its link in
        // /proc leads to it and nowhere else.
        char path[40];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        // A folder watched already gives its watch again: its count and the
        // system's watch change together, so that an Unwatch at the same
        // moment cannot take away the watch just given.
        std::lock_guard lock(watchMutex_);
        const int wd = ::inotify_add_watch(inotify_.Get(), path, kTold | IN_ONLYDIR);
        if (wd < 0)
            return std::nullopt;
        ++users_[wd];
        return wd;
    }

    void Unwatch(WatchToken token) override {
        const int wd = static_cast<int>(token);
        std::lock_guard lock(watchMutex_);
        const auto found = users_.find(wd);
        if (found == users_.end() || --found->second > 0)
            return;
        users_.erase(found);
        // The system says that the watch ended: that is no change, and is
        // known as ours before it can be read.
        {
            std::lock_guard ended(endedMutex_);
            endedByUs_.insert(wd);
        }
        if (::inotify_rm_watch(inotify_.Get(), wd) != 0) {
            // The system had ended it already (its folder went) and told so.
            std::lock_guard ended(endedMutex_);
            endedByUs_.erase(wd);
        }
    }

    bool TakeChanges(std::vector<FolderChange>& changes) override {
        bool whole = true;
        for (;;) {
            const ssize_t got = ::read(inotify_.Get(), buffer_.data(), buffer_.size());
            if (got <= 0)
                return whole; // EAGAIN: nothing more told for now
            for (ssize_t at = 0; at < got;) {
                inotify_event event{};
                std::memcpy(&event, buffer_.data() + at, sizeof event);
                const char* name = buffer_.data() + at + sizeof event;
                at += static_cast<ssize_t>(sizeof event + event.len);
                if ((event.mask & IN_Q_OVERFLOW) != 0) {
                    whole = false;
                    continue;
                }
                if ((event.mask & IN_IGNORED) != 0 && EndedByUs(event.wd))
                    continue;
                // Padded with zeros to its length.
                const std::size_t length = event.len > 0 ? ::strnlen(name, event.len) : 0;
                const bool wholeFolder =
                    (event.mask & (IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF)) != 0;
                changes.push_back(FolderChange{event.wd, wholeFolder ? std::string()
                                                                     : std::string(name, length)});
            }
        }
    }

private:
    bool EndedByUs(int wd) {
        std::lock_guard lock(endedMutex_);
        return endedByUs_.erase(wd) > 0;
    }

    Fd inotify_;
    std::mutex watchMutex_;
    std::unordered_map<int, int> users_; // of each watch
    std::mutex endedMutex_;
    std::unordered_set<int> endedByUs_; // until the system says they ended
    // Room for many events at once, each with the longest name.
    alignas(inotify_event) std::array<char, 16 * 1024> buffer_{};
};

} // namespace

std::unique_ptr<ChangeWatch> WatchForChanges() {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<InotifyWatch>(fd);
}

} // namespace mirvex::platform
