// A folder handle's life on Windows: the HANDLE it holds is closed with it.

#include "file_system.h"
#include "native_handle.h"
#include "wide_text.h"
#include "win_handle.h"

namespace mirvex::platform {

namespace {

void CloseHeld(std::intptr_t native) {
    ::CloseHandle(WinHandle::FromInteger(native));
}

} // namespace

FolderHandle NativeHandleAccess::Make(std::intptr_t handle, unsigned long error, bool listable) {
    FolderHandle folder;
    // A null handle is no handle either, though it is not kNone.
    if (handle != FolderHandle::kNone && handle != 0) {
        folder.native_ = handle;
        folder.listable_ = listable;
    } else
        folder.error_ = WinErrorText(error);
    return folder;
}

FolderHandle::~FolderHandle() {
    if (Valid())
        CloseHeld(native_);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : native_(std::exchange(other.native_, kNone)), error_(std::move(other.error_)),
      readsEverything_(other.readsEverything_), listable_(other.listable_), listed_(other.listed_) {
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        if (Valid())
            CloseHeld(native_);
        native_ = std::exchange(other.native_, kNone);
        error_ = std::move(other.error_);
        readsEverything_ = other.readsEverything_;
        listable_ = other.listable_;
        listed_ = other.listed_;
    }
    return *this;
}

} // namespace mirvex::platform
