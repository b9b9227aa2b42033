#include "changed_names.h"

#include <utility>

namespace mirvex {

ChangedNames::ChangedNames(std::unique_ptr<platform::ChangeWatch> watch)
    : watch_(std::move(watch)) {}

void ChangedNames::Told::Add(std::string name) {
    if (name.empty())
        anything = true;
    else if (!anything)
        names.insert(std::move(name));
}

ChangedNames::Watch ChangedNames::Start(const platform::FolderHandle& folder) {
    if (!watch_)
        return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        ++starting_;
    }
    const Watch started = watch_->Watch(folder);
    std::lock_guard lock(mutex_);
    if (started) {
        // A folder watched already shares its token, and what was told of
        // it since: a little more is looked at again, nothing less.
        Told& told = told_[*started];
        ++told.users;
        const auto early = toldBeforeKnown_.find(*started);
        if (early != toldBeforeKnown_.end()) {
            if (early->second.anything)
                told.anything = true;
            for (const std::string& name : early->second.names)
                told.Add(name);
        }
        if (lostWhileStarting_)
            told.anything = true;
    }
    // What was kept is for watches being set: with none, it can only be of
    // watches ended since.
    if (--starting_ == 0) {
        toldBeforeKnown_.clear();
        lostWhileStarting_ = false;
    }
    return started;
}

void ChangedNames::Stop(const Watch& watch) {
    if (!watch)
        return;
    watch_->Unwatch(*watch);
    std::lock_guard lock(mutex_);
    const auto found = told_.find(*watch);
    if (found == told_.end() || --found->second.users > 0)
        return;
    // The same folder may be being watched again this moment, under the
    // same token: what was told of it is kept for that watch.
    if (starting_ > 0) {
        Told& kept = toldBeforeKnown_[*watch];
        kept.anything = kept.anything || found->second.anything;
        for (const std::string& name : found->second.names)
            kept.Add(name);
    }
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
        if (starting_ > 0)
            lostWhileStarting_ = true;
    }
    for (platform::FolderChange& change : taken_) {
        const auto found = told_.find(change.watch);
        if (found != told_.end())
            found->second.Add(std::move(change.name));
        else if (starting_ > 0)
            toldBeforeKnown_[change.watch].Add(std::move(change.name));
        // Otherwise of a watch ended since.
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
