#pragma once

// For the POSIX sources only: a descriptor closed on every way out, and the
// system's words for an error number.

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

namespace mirvex::platform {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other)
            Adopt(other.Release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    void Adopt(int fd) {
        Reset();
        fd_ = fd;
    }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The system's words for an error, safe on any thread: strerror_r gives
// them in a buffer (the XSI form) or as its result (the GNU form).
inline const char* ErrorWords(int /*status*/, const char* buffer) {
    return buffer;
}
inline const char* ErrorWords(const char* words, const char* /*buffer*/) {
    return words;
}
inline std::string ErrnoText(int error) {
    char buffer[256] = "";
    return ErrorWords(::strerror_r(error, buffer, sizeof buffer), buffer);
}

// Repeats a call that an arriving signal interrupted.
template <typename Call> auto RetryOnInterrupt(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

} // namespace mirvex::platform
