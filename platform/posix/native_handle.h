#pragma once

// For the POSIX sources only: the descriptor behind a folder handle.

#include "file_system.h"

namespace mirvex::platform {

struct NativeHandleAccess {
    static int Fd(const FolderHandle& folder) { return static_cast<int>(folder.native_); }
    // Whether the process that opened it was the superuser.
    static bool OpenedBySuperuser(const FolderHandle& folder) { return folder.readsEverything_; }
    // Gives the handle `fd`, or the system's words for `error` when fd < 0.
    static FolderHandle Make(int fd, int error);
};

} // namespace mirvex::platform
