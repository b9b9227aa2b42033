#pragma once

// For the POSIX sources only: the descriptor behind a folder handle.

#include "file_system.h"

namespace mirvex::platform {

struct NativeHandleAccess {
    static int Fd(const FolderHandle& folder) { return static_cast<int>(folder.native_); }
    static void Set(FolderHandle& folder, int fd) { folder.native_ = fd; }
};

} // namespace mirvex::platform
