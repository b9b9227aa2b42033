#pragma once

// For the POSIX sources only: the descriptor behind a folder handle.

#include "file_system.h"

#include <utility>

namespace mirvex::platform {

struct NativeHandleAccess {
    static int Fd(const FolderHandle& folder) { return static_cast<int>(folder.native_); }
    // Whether the process that opened it was the superuser.
    static bool OpenedBySuperuser(const FolderHandle& folder) { return folder.readsEverything_; }
    // Whether the folder's entries can be read through the descriptor.
    static bool Listable(const FolderHandle& folder) { return folder.listable_; }
    // Notes that the entries are being read through the descriptor; gives
    // whether they were read before, so that its position is not at the
    // first entry.
    static bool NoteListed(const FolderHandle& folder) {
        return std::exchange(folder.listed_, true);
    }
    // Gives the handle `fd`, or the system's words for `error` when fd < 0.
    // `listable`: fd was opened for reading, not for looking names up only.
    static FolderHandle Make(int fd, int error, bool listable = false);
};

} // namespace mirvex::platform
