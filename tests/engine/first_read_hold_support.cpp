/*
 * Blocks a file's reader through a fanotify permission event, which the kernel keeps pending until
 * an answer is written back. The constructor marks the file, then WhileHeld sleeps on both the
 * fanotify group and the eventfd that Done signals. Whichever comes first decides whether the
 * callback runs.
 */
#include "first_read_hold.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

namespace mirvex::test {

FirstReadHold::FirstReadHold(const std::string& path) {
    if (::geteuid() != 0) {
        whyNot_ = "holding a read (fanotify) needs the superuser";
        return;
    }
    // Permission events need a content class; a plain notification group could not mark the file
    // with FAN_ACCESS_PERM.
    const int fd = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        whyNot_ = std::string("fanotify is not offered here: ") + std::strerror(errno);
        return;
    }
    if (::fanotify_mark(fd, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, path.c_str()) != 0) {
        whyNot_ = std::string("reads cannot be held here: ") + std::strerror(errno);
        ::close(fd);
        return;
    }
    done_ = ::eventfd(0, EFD_CLOEXEC);
    if (done_ < 0) {
        whyNot_ = std::string("eventfd: ") + std::strerror(errno);
        ::close(fd);
        return;
    }
    // Set last, so Armed() is true only once every step has succeeded.
    fd_ = fd;
}

FirstReadHold::~FirstReadHold() {
    // Closing the group lets every read it holds go on.
    if (fd_ >= 0)
        ::close(fd_);
    if (done_ >= 0)
        ::close(done_);
}

void FirstReadHold::Done() {
    // Nothing reads the counter back, so it stays readable and a Done that comes before WhileHeld
    // still ends the wait.
    const std::uint64_t one = 1;
    (void)!::write(done_, &one, sizeof one);
}

bool FirstReadHold::WhileHeld(const std::function<void()>& meanwhile) {
    if (fd_ < 0)
        return false;
    pollfd watched[2] = {{fd_, POLLIN, 0}, {done_, POLLIN, 0}};
    while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
    }
    // The read is checked first: with both descriptors ready, the callback still runs.
    if ((watched[0].revents & POLLIN) == 0)
        return false; // the reader ended without reading
    alignas(fanotify_event_metadata) char buffer[4096];
    ssize_t length = ::read(fd_, buffer, sizeof buffer);
    bool held = false;
    for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
         length > 0 && FAN_EVENT_OK(event, length); event = FAN_EVENT_NEXT(event, length)) {
        // Runs before the answer below is written, so the reader is still blocked; further events
        // in the batch are only allowed.
        if (!held && (event->mask & FAN_ACCESS_PERM) != 0) {
            held = true;
            meanwhile();
        }
        if (event->fd >= 0) {
            const fanotify_response allow{event->fd, FAN_ALLOW};
            (void)!::write(fd_, &allow, sizeof allow);
            ::close(event->fd);
        }
    }
    // No later read is held.
    ::close(fd_);
    // Keeps the destructor from closing it twice, and makes another WhileHeld return false at
    // once.
    fd_ = -1;
    return held;
}

} // namespace mirvex::test
