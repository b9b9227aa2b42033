// Changes in held folders, as inotify tells them.

#include "change_watch.h"

#include "fd.h"
#include "native_handle.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <unordered_map>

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
        const int wd = ::inotify_add_watch(inotify_.Get(), path, kTold | IN_ONLYDIR);
        if (wd < 0)
            return std::nullopt;
        Watched& watched = watched_[wd];
        ++watched.users;
        watched.removedBySystem = false;
        return wd;
    }

    void Unwatch(WatchToken token) override {
        const auto found = watched_.find(static_cast<int>(token));
        if (found == watched_.end() || --found->second.users > 0)
            return;
        if (!found->second.removedBySystem)
            ::inotify_rm_watch(inotify_.Get(), found->first);
        watched_.erase(found);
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
                const auto watched = watched_.find(event.wd);
                if (watched == watched_.end())
                    continue; // a watch ended since
                if ((event.mask & IN_IGNORED) != 0)
                    watched->second.removedBySystem = true;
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
    struct Watched {
        int users = 0;
        bool removedBySystem = false; // its folder is gone: nothing to remove
    };

    Fd inotify_;
    std::unordered_map<int, Watched> watched_;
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
