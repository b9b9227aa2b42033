#pragma once

// Being told by the system which names in held folders changed, so that
// what was looked up there a moment ago can be trusted where nothing was
// told, without looking it up again.

#include "file_system.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvex::platform {

// Which watch told of a change.
using WatchToken = std::int64_t;

// A change told of a watched folder: the name of an entry that may have
// been written, cut, created, removed, renamed, or given another date,
// mode or owner; or, with no name, anything in the folder (it was itself
// moved or removed, its own attributes changed, or its file system went).
struct FolderChange {
    WatchToken watch = 0;
    std::string name; // empty: anything in the folder
};

// A watch over held folders. Watch and Unwatch may be called from any
// thread, also while another takes changes; TakeChanges is called from one
// thread at a time.
class ChangeWatch {
public:
    virtual ~ChangeWatch() = default;

    // Starts being told of changes to the entries of `folder`: every change
    // made after this returns is told. Gives the watch's token, or nothing
    // where changes there will not be told: no watch is to be had (a limit
    // reached, no read access to the folder), or the folder's file system
    // is one whose files may be changed where this system does not see it
    // (a network or user-space file system, or one it does not know). The
    // same folder watched twice gives the same token; each Watch is ended by
    // one Unwatch.
    virtual std::optional<WatchToken> Watch(const FolderHandle& folder) = 0;
    virtual void Unwatch(WatchToken token) = 0;

    // Adds the changes told since the last call to `changes`, without
    // waiting. False when some were lost (more came than the system keeps):
    // anything in any folder watched may then have changed. A change may
    // name a watch that has just ended, or whose Watch has not returned yet.
    virtual bool TakeChanges(std::vector<FolderChange>& changes) = 0;
};

// The system's own watch; nothing where it tells of no changes.
std::unique_ptr<ChangeWatch> WatchForChanges();

} // namespace mirvex::platform
