#include "changed_names.h"

#include <utility>

namespace mirvex {

ChangedNames::ChangedNames(std::unique_ptr<platform::ChangeWatch> watch)
    : watch_(std::move(watch)) {}

ChangedNames::Watch ChangedNames::Start(const platform::FolderHandle& folder) {
    if (!watch_)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const Watch started = watch_->Watch(folder);
    // A folder watched already shares its token, and what was told of it
    // since: a little more is looked at again, nothing less.
    if (started)
        ++told_[*started].users;
    return started;
}

void ChangedNames::Stop(const Watch& watch) {
    if (!watch)
        return;
    std::lock_guard lock(mutex_);
    watch_->Unwatch(*watch);
    const auto found = told_.find(*watch);
    if (found != told_.end() && --found->second.users == 0)
        told_.erase(found);
}

ChangedNames::Unchanged ChangedNames::Since(const Watch& watch1, const Watch& watch2,
                                            const std::string& name) {
    if (!watch1 && !watch2)
        return {};
    std::lock_guard lock(mutex_);
    taken_.clear();
    if (!watch_->TakeChanges(taken_)) {
        for (auto& watched : told_)
            watched.second.anything = true;
    }
    for (platform::FolderChange& change : taken_) {
        const auto found = told_.find(change.watch);
        if (found == told_.end())
            continue; // told of a folder no longer watched
        if (change.name.empty())
            found->second.anything = true;
        else if (!found->second.anything)
            found->second.names.insert(std::move(change.name));
    }
    return Unchanged{UnchangedIn(watch1, name), UnchangedIn(watch2, name)};
}

bool ChangedNames::UnchangedIn(const Watch& watch, const std::string& name) const {
    if (!watch)
        return false;
    const auto found = told_.find(*watch);
    if (found == told_.end() || found->second.anything)
        return false;
    const std::unordered_set<std::string>& names = found->second.names;
    return names.empty() || !names.contains(name); // mostly empty: no hashing then
}

} // namespace mirvex
