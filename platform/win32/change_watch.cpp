// Changes in held folders are not told on Windows: every name a walk may
// copy is looked at again when it is reached.
//
// ReadDirectoryChangesW tells of changes, but only as an answer to a
// request made beforehand and completed later (overlapped, or on a thread
// that waits in it), so whether a change made a moment ago has been told
// yet cannot be asked without waiting; and under wine, where the tests run,
// its support is partial. A look-up made again is certain.

#include "change_watch.h"

namespace mirvex::platform {

std::unique_ptr<ChangeWatch> WatchForChanges() {
    return nullptr;
}

} // namespace mirvex::platform
