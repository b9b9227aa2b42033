#pragma once

// For each system's copy: moments of a copy that tests may ask to be called
// at (see the test support's copy_moment_hook.h), to change the source or
// to stop the program part-way through a copy without any timing. Otherwise
// nothing happens at them.

namespace mirvex::platform {

enum class CopyMoment {
    FirstBlockRead, // the first block of the source has been read
    Named,          // the complete copy has its temporary name, just before its rename
};

void AtCopyMoment(CopyMoment moment);

} // namespace mirvex::platform
