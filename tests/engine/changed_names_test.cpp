// What a walk takes as unchanged since its look-ahead looked (changed_names.h),
// when the system tells of a change while a watch is still being set, or
// loses changes then: setting a watch never holds the walk up, and nothing
// told in the meantime is missed.

#include "changed_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mirvex {
namespace {

using platform::FolderChange;
using platform::WatchToken;

// Gives token 7 to every folder; while a watch is being set, `duringWatch`
// runs, as the walk may at that moment. Tells what `pending` holds.
class ScriptedWatch : public platform::ChangeWatch {
public:
    std::function<void()> duringWatch;
    std::vector<FolderChange> pending;
    bool lose = false;

    std::optional<WatchToken> Watch(const platform::FolderHandle&) override {
        if (duringWatch)
            std::exchange(duringWatch, nullptr)();
        return 7;
    }
    void Unwatch(WatchToken) override {}
    bool TakeChanges(std::vector<FolderChange>& changes) override {
        changes.insert(changes.end(), pending.begin(), pending.end());
        pending.clear();
        return !std::exchange(lose, false);
    }
};

struct Scripted {
    ScriptedWatch* watch;
    ChangedNames names;
    explicit Scripted(std::unique_ptr<ScriptedWatch> made)
        : watch(made.get()), names(std::move(made)) {}
};

struct Case {
    const char* name;
    std::vector<FolderChange> toldWhileSetting;
    bool lostWhileSetting;
    bool fUnchanged, gUnchanged;
};

void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

const Case kCases[] = {
    {"NothingTold", {}, false, true, true},
    {"NameTold", {{7, "f"}}, false, false, true},
    {"FolderToldWhole", {{7, ""}}, false, false, false},
    {"OtherWatchTold", {{3, "f"}}, false, true, true},
    {"ChangesLost", {}, true, false, false},
};

class WhileAWatchIsSet : public ::testing::TestWithParam<Case> {};

TEST_P(WhileAWatchIsSet, WhatIsToldCounts) {
    const Case& row = GetParam();
    Scripted scripted(std::make_unique<ScriptedWatch>());
    const platform::FolderHandle folder;
    // Meanwhile the walk asks about another pair, which takes in what was
    // told by then.
    scripted.watch->duringWatch = [&] {
        scripted.watch->pending = row.toldWhileSetting;
        scripted.watch->lose = row.lostWhileSetting;
        const ChangedNames::Unchanged meanwhile =
            scripted.names.Since(std::nullopt, WatchToken{3}, "x");
        EXPECT_FALSE(meanwhile.side2) << "token 3 was never started";
    };
    const ChangedNames::Watch started = scripted.names.Start(folder);
    ASSERT_EQ(started, WatchToken{7});
    EXPECT_EQ(scripted.names.Since(started, std::nullopt, "f").side1, row.fUnchanged);
    EXPECT_EQ(scripted.names.Since(started, std::nullopt, "g").side1, row.gUnchanged);
    scripted.names.Stop(started);
    EXPECT_FALSE(scripted.names.Since(started, std::nullopt, "g").side1) << "no longer watched";
}

INSTANTIATE_TEST_SUITE_P(Told, WhileAWatchIsSet, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace mirvex
