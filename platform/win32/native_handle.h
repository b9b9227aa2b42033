#pragma once

// For the Windows sources only: the handle behind a folder handle.

#include "file_system.h"

#include <utility>

namespace mirvex::platform {

struct NativeHandleAccess {
    // The folder's HANDLE, as the integer it is kept in (see win_handle.h).
    static std::intptr_t Handle(const FolderHandle& folder) { return folder.native_; }
    // Whether its entries can be listed through the handle, and whether
    // they were listed before (the next listing then starts over).
    static bool Listable(const FolderHandle& folder) { return folder.listable_; }
    static bool NoteListed(const FolderHandle& folder) {
        return std::exchange(folder.listed_, true);
    }
    // Gives the handle `handle` (a HANDLE as an integer), or the system's
    // words for `error` (a Win32 error code) when it is not valid.
    static FolderHandle Make(std::intptr_t handle, unsigned long error, bool listable = true);
};

} // namespace mirvex::platform
