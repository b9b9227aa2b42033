#pragma once

// For the Windows sources only: the temporary files a copy writes through.

#include "win_handle.h"

#include <windows.h>

#include <string>

namespace mirvex::platform {

// A file being written in a destination folder, locked from its creation
// to its end (LockFileEx) so that a walk can tell it from one whose writer
// is gone, and marked for deletion while it is written, so that a copy
// killed meanwhile leaves nothing behind: the system deletes it with the
// last handle.
class TemporaryFile {
public:
    // Creates it in the folder `folder`, for the file `forName`. Nonzero
    // (a Win32 error code) when the folder refuses it.
    DWORD Create(HANDLE folder, const std::string& forName);
    // Unmarks it and moves it over `target`, or to `target` that must not
    // exist yet. Nonzero (a Win32 error code) on failure, and the file is
    // then marked for deletion again.
    DWORD ReplaceTarget(const std::string& target, bool targetExists);

    HANDLE Get() const { return file_.Get(); }
    ~TemporaryFile();

private:
    WinHandle file_;
    HANDLE folder_ = nullptr;
};

// Removes the temporary file of a copy in progress, if any, and ends the
// program at once with `status`. Safe to call from a console control
// handler, on any thread.
[[noreturn]] void EndNowRemovingTemporary(unsigned status);

} // namespace mirvex::platform
