/*
 * Owns one Windows handle and closes it when the owner is destroyed, reset or given another one.
 * Moving hands the handle over and leaves the source empty, so it has a single owner.
 */
#pragma once

// For the Windows sources only: a HANDLE closed on every way out.

#include <windows.h>

#include <cstdint>

namespace mirvex::platform {

class WinHandle {
public:
    explicit WinHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    WinHandle(WinHandle&& other) noexcept : handle_(other.Release()) {}
    WinHandle& operator=(WinHandle&& other) noexcept {
        if (this != &other)
            Adopt(other.Release());
        return *this;
    }
    WinHandle(const WinHandle&) = delete;
    WinHandle& operator=(const WinHandle&) = delete;
    ~WinHandle() { Reset(); }

    HANDLE Get() const { return handle_; }
    // Both values count as empty, since some Windows calls report failure with null and others
    // with INVALID_HANDLE_VALUE.
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    void Reset() {
        if (Valid())
            ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    // Takes over closing `handle`, which must not be the one already held, as that is closed
    // first.
    void Adopt(HANDLE handle) {
        Reset();
        handle_ = handle;
    }
    // From here on the caller must close the handle.
    HANDLE Release() {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }

    // A folder handle keeps its HANDLE in an integer.
    static std::intptr_t AsInteger(HANDLE handle) {
        return reinterpret_cast<std::intptr_t>(handle);
    }
    static HANDLE FromInteger(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

private:
    HANDLE handle_;
};

} // namespace mirvex::platform
