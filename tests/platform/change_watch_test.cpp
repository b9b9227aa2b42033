// Being told of changes in held folders (change_watch.h): every kind of
// change to an entry names it, reading names nothing, and a watch ended is
// told nothing more. Where the system tells of no changes, there is
// nothing to test.

#include "change_watch.h"
#include "contract_fixture.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace mirvex::contract {
namespace {

namespace fs = std::filesystem;
using namespace platform;

class ChangeWatchTest : public ContractTest {
protected:
    void SetUp() override {
        watch = WatchForChanges();
        if (!watch)
            GTEST_SKIP() << "the system tells of no changes in folders";
    }

    // The names told since the last call; "*" for the whole folder.
    std::set<std::string> Told(WatchToken token) {
        std::vector<FolderChange> changes;
        EXPECT_TRUE(watch->TakeChanges(changes)) << "changes were lost";
        std::set<std::string> names;
        for (const FolderChange& change : changes) {
            EXPECT_EQ(change.watch, token);
            names.insert(change.name.empty() ? "*" : change.name);
        }
        return names;
    }

    std::unique_ptr<ChangeWatch> watch;
};

struct ChangeCase {
    const char* name;
    void (*change)(const test::TempTree& tree); // in "w", which holds the file "f"
    std::set<std::string> told;
};

void PrintTo(const ChangeCase& row, std::ostream* out) {
    *out << row.name;
}

const ChangeCase kChanges[] = {
    {"Written",
     [](const test::TempTree& t) { std::ofstream(t.Path("w/f")) << "new content"; },
     {"f"}},
    {"Appended",
     [](const test::TempTree& t) { std::ofstream(t.Path("w/f"), std::ios::app) << "more"; },
     {"f"}},
    {"Cut", [](const test::TempTree& t) { fs::resize_file(t.Path("w/f"), 1); }, {"f"}},
    {"Redated",
     [](const test::TempTree& t) {
         fs::last_write_time(t.Path("w/f"),
                             fs::last_write_time(t.Path("w/f")) - std::chrono::hours(1));
     },
     {"f"}},
    {"PermissionsChanged",
     [](const test::TempTree& t) {
         fs::permissions(t.Path("w/f"), fs::perms::owner_write, fs::perm_options::remove);
     },
     {"f"}},
    {"Created", [](const test::TempTree& t) { t.Write("w/g", "g"); }, {"g"}},
    {"Removed", [](const test::TempTree& t) { fs::remove(t.Path("w/f")); }, {"f"}},
    {"RenamedWithin",
     [](const test::TempTree& t) { fs::rename(t.Path("w/f"), t.Path("w/g")); },
     {"f", "g"}},
    {"RenamedOver",
     [](const test::TempTree& t) {
         t.Write("elsewhere", "saved");
         fs::rename(t.Path("elsewhere"), t.Path("w/f"));
     },
     {"f"}},
    {"RenamedAway",
     [](const test::TempTree& t) { fs::rename(t.Path("w/f"), t.Path("away")); },
     {"f"}},
    {"Read",
     [](const test::TempTree& t) {
         std::string content;
         std::ifstream(t.Path("w/f")) >> content;
         (void)fs::status(t.Path("w/f"));
     },
     {}},
};

class EntryChanges : public ChangeWatchTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(EntryChanges, NameTheEntry) {
    tree.Write("w/f", "content");
    const FolderHandle folder = Held("w");
    const std::optional<WatchToken> token = watch->Watch(folder);
    ASSERT_TRUE(token) << "a folder of a local file system is watched";
    EXPECT_TRUE(Told(*token).empty());
    GetParam().change(tree);
    EXPECT_EQ(Told(*token), GetParam().told);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EntryChanges, ::testing::ValuesIn(kChanges),
                         [](const auto& row) { return std::string(row.param.name); });

// A folder moved away: anything in it may have changed. One removed while
// it is held: each of its entries is told as it goes.
TEST_F(ChangeWatchTest, AFolderGoneIsToldOf) {
    tree.Write("w/moved/f", "");
    tree.Write("w/removed/f", "");
    const FolderHandle moved = Held("w/moved");
    const FolderHandle removed = Held("w/removed");
    const std::optional<WatchToken> movedToken = watch->Watch(moved);
    ASSERT_TRUE(movedToken);
    fs::rename(tree.Path("w/moved"), tree.Path("moved-away"));
    EXPECT_EQ(Told(*movedToken), std::set<std::string>{"*"});
    const std::optional<WatchToken> removedToken = watch->Watch(removed);
    ASSERT_TRUE(removedToken);
    fs::remove_all(tree.Path("w/removed"));
    EXPECT_TRUE(Told(*removedToken).contains("f"));
    watch->Unwatch(*movedToken);
    watch->Unwatch(*removedToken);
}

// Two watches of one folder share one token, and each ends on its own:
// the folder stays watched until both have ended, and then nothing more is
// told, not even that the watch ended.
TEST_F(ChangeWatchTest, EachWatchEndsOnItsOwn) {
    tree.Write("w/f", "content");
    const FolderHandle folder = Held("w");
    const FolderHandle again = Held("w");
    const std::optional<WatchToken> first = watch->Watch(folder);
    const std::optional<WatchToken> second = watch->Watch(again);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    watch->Unwatch(*first);
    tree.Write("w/f", "changed once");
    EXPECT_EQ(Told(*first), std::set<std::string>{"f"});
    watch->Unwatch(*second);
    tree.Write("w/f", "changed twice");
    EXPECT_TRUE(Told(*first).empty());
}

} // namespace
} // namespace mirvex::contract
