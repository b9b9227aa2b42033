#pragma once

// Which names in the folders a walk looked at ahead of time may have changed
// since, as the system tells it (platform::ChangeWatch): a look-up made
// after a folder's watch was set stays true for every name of it that
// nothing was told of. Where no watch could be set, or some of what was told
// was lost, every name may have changed.
//
// Safe to use from any thread: the look-ahead's threads start watches, the
// walk asks.

#include "change_watch.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mirvex {

class ChangedNames {
public:
    // A folder's watch; nothing where changes there are not told.
    using Watch = std::optional<platform::WatchToken>;

    // With nothing to watch through, nothing is ever told.
    explicit ChangedNames(std::unique_ptr<platform::ChangeWatch> watch);

    // Starts watching `folder`, before anything in it is looked up.
    Watch Start(const platform::FolderHandle& folder);
    // Ends a watch Start gave. Nothing, for nothing.
    void Stop(const Watch& watch);

    // Whether `name` has stayed as it was when each of the two folders'
    // watches started (the folder pair's side 1 and side 2), as far as the
    // system has told by now.
    struct Unchanged {
        bool side1 = false;
        bool side2 = false;
    };
    Unchanged Since(const Watch& watch1, const Watch& watch2, const std::string& name);

private:
    struct Told {
        std::size_t users = 0;
        bool anything = false; // anything in the folder may have changed
        std::unordered_set<std::string> names;
        void Add(std::string name);
    };
    bool UnchangedIn(const Watch& watch, const std::string& name) const;

    std::mutex mutex_;
    const std::unique_ptr<platform::ChangeWatch> watch_;
    std::unordered_map<platform::WatchToken, Told> told_;
    std::vector<platform::FolderChange> taken_; // room, kept from call to call
    // A watch is set without the lock, so that the walk never waits for
    // it: what is told of a watch not yet known, while some are being set,
    // is kept for them, and lost changes are noted for them too.
    std::size_t starting_ = 0;
    std::unordered_map<platform::WatchToken, Told> toldBeforeKnown_;
    bool lostWhileStarting_ = false;
};

} // namespace mirvex
