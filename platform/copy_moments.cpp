#include "copy_moments.h"

#include <atomic>
#include <functional>

namespace mirvex::platform {

namespace {

std::atomic<const std::function<void(CopyMoment)>*> gCopyMomentHook{nullptr};

} // namespace

// Declared for tests only, in the test support's copy_moment_hook.h.
void SetCopyMomentHook(const std::function<void(CopyMoment)>* hook) {
    gCopyMomentHook.store(hook);
}

void AtCopyMoment(CopyMoment moment) {
    if (const std::function<void(CopyMoment)>* hook = gCopyMomentHook.load())
        (*hook)(moment);
}

} // namespace mirvex::platform
