#pragma once

// For the POSIX sources only: the temporary files a copy writes through.

#include "fd.h"

#include <string>

#include <sys/types.h>

namespace mirvex::platform {

// A file being written in a destination folder, locked from its creation
// to its end so that a walk can tell it from one whose writer is gone.
//
// Where the system allows (O_TMPFILE, and /proc to name such a file), it
// has no name in the folder until ReplaceTarget: a new file then takes the
// target's name directly, and one that replaces a file gets its temporary
// name only for the rename, once the change is noted and the old file kept,
// so a copy killed before leaves nothing behind, and one killed in that
// last moment leaves a name that the next walk clears away. Elsewhere it is
// named from its creation.
class TemporaryFile {
public:
    // Creates it in the folder `dirFd`, for the file `forName`, with `mode`
    // less the umask. False, with errno set, when the folder refuses it.
    bool Create(int dirFd, const std::string& forName, mode_t mode);
    // Moves it over `target`, or to `target` that must not exist yet.
    bool ReplaceTarget(const std::string& target, bool targetExists, int& error);
    // Removes its name, if it has one; the content goes with the last close.
    void Discard();

    int Get() const { return fd_.Get(); }
    // Whether it shows under a name in its folder.
    bool Named() const { return !name_.empty(); }
    ~TemporaryFile() { Discard(); }

private:
    // Gives it its temporary name, if it has none yet.
    bool Name(int& error);

    Fd fd_;
    int dirFd_ = -1;
    std::string forName_;
    std::string name_; // empty while it has no name
};

// Removes the temporary file of a copy in progress, if any, and ends the
// program at once with `status`. Safe to call from a signal handler.
[[noreturn]] void EndNowRemovingTemporary(int status);

} // namespace mirvex::platform
