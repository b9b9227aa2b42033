// A walk with its look-ahead does and says exactly what the walk alone
// does: the same log, byte for byte, and the same trees afterwards, on
// trees of every shape and when the trees or the settings change during
// the walk.

#include "change_watch.h"
#include "expected_log.h"
#include "look_ahead.h"
#include "ordinary_user.h"
#include "run_command.h"
#include "temp_tree.h"
#include "test_host.h"
#include "test_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace mirvex {
namespace {

namespace fs = std::filesystem;
using test::TempTree;
using test::TestHost;

// Two sides, A and B, in a temporary folder of their own.
struct Sides {
    TempTree tree;
    std::string a = tree.MakeFolder("A");
    std::string b = tree.MakeFolder("B");

    void Link(const std::string& target, const std::string& at) const {
        test::Require(test::Need::SymbolicLinks);
        ASSERT_TRUE(test::MakeSymbolicLink(target, tree.Path(at)));
    }
};

// Everything in a folder, for comparing two trees: each entry's path, kind,
// size and content (of files) or target (of links).
std::string Snapshot(const std::string& root) {
    std::string all;
    // The deepest shapes are beyond 260 characters: the path in the form
    // that takes any length, and names below it taken lexically.
    fs::path top(test::AnyLengthPath(root));
    if (!top.has_filename())
        top = top.parent_path();
    for (auto it = fs::recursive_directory_iterator(top, fs::directory_options::none);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        all += path.lexically_relative(top).string();
        if (it->is_symlink())
            all += " -> " + fs::read_symlink(path).string();
        else if (it->is_directory())
            all += "/";
        else
            all += " = " + test::ReadFile(path.string());
        all += "\n";
    }
    return all;
}

// What a run shows and leaves, with the tree's own folder taken out of the
// log, so that two trees built alike compare equal.
struct Outcome {
    std::string log;
    std::string after;
};

std::string WithoutRoot(std::string text, const std::string& root) {
    for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
        text.replace(at, root.size(), "<root>/");
    return text;
}

struct Shape {
    const char* name;
    std::function<void(const Sides&)> build;
    // Set up on the host: settings, and changes made during the walk.
    std::function<void(TestHost&, const Sides&)> during = [](TestHost&, const Sides&) {};
    bool asOrdinaryUser = false;
};

void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

Outcome RunOn(const Shape& shape, unsigned threads) {
    Sides sides;
    shape.build(sides);
    const auto run = [&] {
        TestHost host;
        host.path1 = sides.a;
        host.path2 = sides.b;
        host.regional = test::PlainDateSettings();
        host.lookAheadThreads = threads;
        shape.during(host, sides);
        RunCommand(host);
        return host.log.text;
    };
    Outcome outcome;
    outcome.log =
        WithoutRoot(shape.asOrdinaryUser ? test::AsOrdinaryUser(run) : run(), sides.tree.Root());
    outcome.after = Snapshot(sides.tree.Root());
    return outcome;
}

// Acts once, at the first yield after the log shows `line`.
std::function<void(TestHost&, int)> Once(const std::string& line,
                                         std::function<void(TestHost&)> act) {
    auto done = std::make_shared<bool>(false);
    return [=](TestHost& host, int) {
        if (!*done && host.log.text.find(line) != std::string::npos) {
            *done = true;
            act(host);
        }
    };
}

// Folders the look-ahead is to have been through before a change is made
// are watched from before the run, so that no closing is missed. With the
// look-ahead, the walk waits in its yield until each was closed once, which
// only the look-ahead does before the walk gets there.

// At the first yield after the log shows `line`: once the look-ahead (if
// any) has been through `folders`, makes `change`.
void ChangeBehindTheLookAhead(TestHost& host, const std::string& line,
                              const std::vector<std::string>& folders,
                              std::function<void()> change) {
    test::Require(test::Need::FolderWatch);
    auto seen = std::make_shared<test::FolderClosings>(folders);
    const bool ahead = host.lookAheadThreads > 0;
    host.onYield = Once(line, [=](TestHost&) {
        if (ahead) {
            ASSERT_TRUE(seen->AwaitAll()) << "the look-ahead never closed a folder";
        }
        change();
    });
}

// Files dated alike in every tree built, so that two runs' logs compare.
constexpr std::int64_t kDated = 1600000000;

void FilesIn(const Sides& sides, const std::string& folder, int count, int sizeOnB = -1) {
    for (int i = 0; i < count; ++i) {
        const std::string name = folder + "f" + std::to_string(i);
        sides.tree.Write("A/" + name, std::string(1 + i % 7, 'a'), kDated + i % 4);
        if (sizeOnB >= 0 && i % 3 != 0)
            sides.tree.Write("B/" + name,
                             std::string(static_cast<std::size_t>(sizeOnB + i % 5), 'b'),
                             kDated + i % 3);
    }
}

void BuildWide(const Sides& s) {
    FilesIn(s, "", 300, 3);
    for (int i = 0; i < 130; ++i)
        FilesIn(s, "s" + std::to_string(i) + "/", 1, i % 2 == 0 ? 1 : -1);
}

void BuildComb(const Sides& s) {
    std::string folder;
    for (int level = 0; level < 45; ++level) {
        FilesIn(s, folder + "late" + std::to_string(level) + "/", 2, 1);
        folder += "early" + std::to_string(level) + "/";
        FilesIn(s, folder, 2);
    }
}

const Shape kShapes[] = {
    {"Deep",
     [](const Sides& s) {
         std::string folder;
         for (int level = 0; level < 40; ++level) {
             folder += "d" + std::to_string(level) + "/";
             FilesIn(s, folder, 3, 2);
         }
     }},
    // More entries than one task looks up (four blocks of them), and more
    // sub-folders than the look-ahead may have done ahead of the walk or
    // holds open: it stops, forgets and starts again. Kept to what shows
    // that, so that it runs in bounded time on a loaded machine under wine,
    // where every file's copy waits for the wine server.
    {"Wide", BuildWide},
    // The same with synchronisation off: the look-ahead looks the pairs up
    // too, block by block.
    {"WideReportOnly", BuildWide, [](TestHost& h, const Sides&) { h.autoSync = false; }},
    // Every level has a later sibling: more folders wait for the walk than
    // the look-ahead holds open.
    {"Comb", BuildComb},
    {"CombReportOnly", BuildComb, [](TestHost& h, const Sides&) { h.autoSync = false; }},
    {"Links",
     [](const Sides& s) {
         FilesIn(s, "x/", 4, 2);
         s.tree.Write("outside/secret", "secret");
         s.Link("../outside", "A/folder-link");
         s.Link("../outside/secret", "A/file-link");
         s.Link("nowhere", "A/dangling");
         s.tree.MakeFolder("B/x");
         s.Link("../../outside/secret", "B/x/f3");
     }},
    {"ByDateTwoWayWithSide2Only",
     [](const Sides& s) {
         s.tree.Write("A/old", "1", 1500000000);
         s.tree.Write("B/old", "22", 1600000000);
         s.tree.Write("B/only2/deep/g", "g", kDated);
         FilesIn(s, "both/", 10, 1);
     },
     [](TestHost& h, const Sides&) { h.comparisonMethod = ComparisonMethod::ByDate; }},
    {"UnreadableFolders",
     [](const Sides& s) {
         FilesIn(s, "closed/", 3);
         FilesIn(s, "drop/", 3);
         FilesIn(s, "later/", 3, 1);
         s.tree.MakeFolder("B/drop");
         test::Require(test::Need::PermissionBits);
         for (const std::string& folder : {s.tree.Root(), s.a, s.b, s.a + "drop", s.a + "later"})
             ASSERT_TRUE(test::SetPermissionBits(folder, 0777));
         ASSERT_TRUE(test::SetPermissionBits(s.a + "closed", 0311));
         ASSERT_TRUE(test::SetPermissionBits(s.b + "drop", 0333));
     },
     [](TestHost&, const Sides&) {}, true},
    {"FolderRemovedDuringTheWalk",
     [](const Sides& s) {
         FilesIn(s, "1/", 3);
         FilesIn(s, "2/", 3, 1);
         FilesIn(s, "3/", 3);
     },
     [](TestHost& h, const Sides& s) {
         ChangeBehindTheLookAhead(h, test::EntryLine("1"), {s.a + "2", s.b + "3"}, [&s] {
             fs::remove_all(s.a + "2");
             fs::remove_all(s.b + "3");
         });
     }},
    {"FoldersSwappedDuringTheWalk",
     [](const Sides& s) {
         FilesIn(s, "1/", 3);
         FilesIn(s, "2/sub/", 3, 1);
         // Side 2's 3 is the same as side 1's: nothing to copy there,
         // unless the walk sees the folder swapped in for it.
         for (const char* side : {"A/3/", "B/3/"}) {
             s.tree.Write(std::string(side) + "f0", "same");
             s.tree.Write(std::string(side) + "f1", "same too");
         }
         s.tree.Write("other/z", "other");
         s.tree.Write("other2/f0", "other side 2, longer");
     },
     [](TestHost& h, const Sides& s) {
         ChangeBehindTheLookAhead(h, test::EntryLine("1"), {s.a + "2", s.b + "3"}, [&s] {
             fs::rename(s.a + "2", s.tree.Path("moved-away"));
             fs::rename(s.tree.Path("other"), s.a + "2");
             fs::rename(s.b + "3", s.tree.Path("moved-away-2"));
             fs::rename(s.tree.Path("other2"), s.b + "3");
         });
     }},
    // A change that would turn a copy round: the copy goes by the files as
    // they are when it is made.
    {"FileChangedBeforeItsCopy",
     [](const Sides& s) {
         FilesIn(s, "1/", 3);
         s.tree.Write("A/2/grows", "a longer file");
         s.tree.Write("B/2/grows", "short");
     },
     [](TestHost& h, const Sides& s) {
         h.twoWay = false;
         ChangeBehindTheLookAhead(h, test::EntryLine("1"), {s.b + "2"}, [&s] {
             s.tree.Write("B/2/grows", "by now the longest file of the two");
         });
     }},
    // Files saved after the look-ahead looked at them and before the walk
    // reached them: a pair found the same, or held back, is decided on the
    // files as they are when the walk gets there, a dry run's report too.
    {"SavedAfterTheLookAheadLooked",
     [](const Sides& s) {
         FilesIn(s, "1/", 3);
         s.tree.Write("A/2/same", "same", kDated);
         s.tree.Write("B/2/same", "same", kDated);
         s.tree.Write("A/2/gone", "gone", kDated);
         s.tree.Write("B/2/gone", "gone", kDated);
     },
     [](TestHost& h, const Sides& s) {
         h.twoWay = false;
         ChangeBehindTheLookAhead(h, test::EntryLine("1"), {s.a + "2", s.b + "2"}, [&s] {
             s.tree.Write("A/2/same", "saved since, and longer", kDated);
             fs::remove(s.b + "2/gone");
         });
     }},
    // Saved in the ways programs save, each told by the system in its own
    // way, or not at all: a new file renamed over the old one, a date set
    // alone, and content written through another name of the file, in a
    // folder the walk never looks at.
    {"SavedInOtherWaysAfterTheLookAheadLooked",
     [](const Sides& s) {
         FilesIn(s, "1/", 3);
         for (const std::string name : {"renamed", "redated", "linked"}) {
             s.tree.Write("A/2/" + name, "same", kDated);
             s.tree.Write("B/2/" + name, "same", kDated);
         }
         ASSERT_TRUE(test::MakeHardLink(s.a + "2/linked", s.tree.Path("other-name")));
     },
     [](TestHost& h, const Sides& s) {
         h.twoWay = false;
         h.comparisonMethod = ComparisonMethod::ByDate;
         ChangeBehindTheLookAhead(h, test::EntryLine("1"), {s.a + "2", s.b + "2"}, [&s] {
             s.tree.Write("saved", "saved since", kDated + 100);
             fs::rename(s.tree.Path("saved"), s.a + "2/renamed");
             ASSERT_TRUE(test::SetLastWrite(s.b + "2/redated", kDated + 100));
             s.tree.Write("other-name", "written under its other name", kDated + 100);
         });
     }},
    {"HeldBackThenSaved",
     [](const Sides& s) {
         FilesIn(s, "1/", 3);
         s.tree.Write("A/2/held", "a", kDated);
         s.tree.Write("B/2/held", "bb", kDated);
     },
     [](TestHost& h, const Sides& s) {
         h.twoWay = false;
         h.syncMethod = SyncMethod::OnlyIntoPath2;
         ChangeBehindTheLookAhead(h, test::EntryLine("1"), {s.a + "2", s.b + "2"}, [&s] {
             s.tree.Write("A/2/held", "saved since, and longer", kDated);
         });
     }},
    {"DryRunOfASavedFile",
     [](const Sides& s) {
         FilesIn(s, "1/", 3);
         s.tree.Write("A/2/same", "same", kDated);
         s.tree.Write("B/2/same", "same", kDated);
     },
     [](TestHost& h, const Sides& s) {
         h.twoWay = false;
         h.changesAllowed = false;
         ChangeBehindTheLookAhead(h, test::EntryLine("1"), {s.a + "2", s.b + "2"}, [&s] {
             s.tree.Write("A/2/same", "saved since, and longer", kDated);
         });
     }},
    {"StopInADeepFolder",
     [](const Sides& s) {
         std::string folder;
         for (int level = 0; level < 20; ++level) {
             folder += "d" + std::to_string(level) + "/";
             FilesIn(s, folder, 3, 2);
         }
         FilesIn(s, "z/", 3);
     },
     [](TestHost& h, const Sides&) {
         h.onYield =
             Once(test::EntryLine("d12"), [](TestHost& host) { host.stopRequested = true; });
     }},
    {"SettingsChangedDuringTheWalk",
     [](const Sides& s) {
         FilesIn(s, "1/", 3, 1);
         FilesIn(s, "2/sub/", 3, 1);
         FilesIn(s, "3/", 3, 1);
     },
     [](TestHost& h, const Sides&) {
         h.onYield = Once(test::EntryLine("1"), [](TestHost& host) {
             host.comparisonMethod = ComparisonMethod::ByDate;
             host.includeSubfolders = false;
             host.autoCreateFolders = false;
         });
     }},
};

class LookAheadWalk : public ::testing::TestWithParam<Shape> {};

TEST_P(LookAheadWalk, DoesAndSaysWhatTheWalkAloneDoes) {
    Outcome alone, ahead;
    try {
        alone = RunOn(GetParam(), 0);
        ahead = RunOn(GetParam(), kLookAheadThreads);
    } catch (const test::Unavailable& unavailable) {
        GTEST_SKIP() << unavailable.why;
    }
    ASSERT_FALSE(alone.log.empty());
    EXPECT_EQ(ahead.log, alone.log);
    EXPECT_EQ(ahead.after, alone.after);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LookAheadWalk, ::testing::ValuesIn(kShapes),
                         [](const auto& shape) { return std::string(shape.param.name); });

// The system may refuse the look-ahead a thread (a limit on processes, say):
// from the first one on, or from the second. The walk goes on with the
// threads it got, or alone, and does and says what the walk alone does.
class RefusedThreads : public ::testing::TestWithParam<int> {};

TEST_P(RefusedThreads, TheWalkGoesOnWithTheThreadsItGot) {
    const int refusedFrom = GetParam();
    std::atomic<int> asked{0};
    LookAhead::SetThreadStarter([&](std::function<void()> work) {
        if (asked++ >= refusedFrom)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(work));
    });
    struct StandardThreadsAgain {
        ~StandardThreadsAgain() { LookAhead::SetThreadStarter({}); }
    } again;
    // Deep, with look-ups ahead of the walk, and no copies to wait for.
    const Shape& comb = kShapes[4];
    ASSERT_STREQ(comb.name, "CombReportOnly");
    const Outcome alone = RunOn(comb, 0);
    EXPECT_EQ(asked, 0);
    const Outcome ahead = RunOn(comb, kLookAheadThreads);
    // Each pass's walk asks until it is refused once, and asks no more: the
    // first pass's at thread `refusedFrom`, the second's at its first.
    EXPECT_EQ(asked, refusedFrom + 2);
    ASSERT_FALSE(alone.log.empty());
    EXPECT_EQ(ahead.log, alone.log);
    EXPECT_EQ(ahead.after, alone.after);
}

INSTANTIATE_TEST_SUITE_P(FromThread, RefusedThreads, ::testing::Values(0, 1));

const Shape& ShapeNamed(const std::string& name) {
    for (const Shape& shape : kShapes) {
        if (shape.name == name)
            return shape;
    }
    throw std::invalid_argument("no shape " + name);
}

// Puts the system's watch back when a test is done with its own.
struct SystemWatchAgain {
    ~SystemWatchAgain() { LookAhead::SetChangeWatchMaker({}); }
};

// A watch the system refuses for every folder (a limit reached, a network
// file system): nothing is ever told.
class RefusingWatch : public platform::ChangeWatch {
public:
    std::optional<platform::WatchToken> Watch(const platform::FolderHandle&) override {
        return std::nullopt;
    }
    void Unwatch(platform::WatchToken) override {}
    bool TakeChanges(std::vector<platform::FolderChange>&) override { return true; }
};

// The system's watch, whose every change is lost, as when more came than
// it keeps: it says so, and tells none of them.
class LosingWatch : public platform::ChangeWatch {
public:
    explicit LosingWatch(std::unique_ptr<platform::ChangeWatch> system)
        : system_(std::move(system)) {}
    std::optional<platform::WatchToken> Watch(const platform::FolderHandle& folder) override {
        return system_->Watch(folder);
    }
    void Unwatch(platform::WatchToken token) override { system_->Unwatch(token); }
    bool TakeChanges(std::vector<platform::FolderChange>&) override {
        std::vector<platform::FolderChange> told;
        return system_->TakeChanges(told) && told.empty();
    }

private:
    std::unique_ptr<platform::ChangeWatch> system_;
};

struct Unwatched {
    const char* name;
    std::function<std::unique_ptr<platform::ChangeWatch>()> make;
};

void PrintTo(const Unwatched& row, std::ostream* out) {
    *out << row.name;
}

const Unwatched kUnwatched[] = {
    {"Refused", [] { return std::make_unique<RefusingWatch>(); }},
    {"Lost",
     []() -> std::unique_ptr<platform::ChangeWatch> {
         auto system = platform::WatchForChanges();
         return system ? std::make_unique<LosingWatch>(std::move(system)) : nullptr;
     }},
};

// Where the system tells nothing of a folder's changes, or lost some of
// them, a file saved after the look-ahead looked is decided on what it is
// when the walk gets there, as the walk alone decides it.
class UnwatchedChanges : public ::testing::TestWithParam<Unwatched> {};

TEST_P(UnwatchedChanges, AreLookedAtAgain) {
    if (!GetParam().make())
        GTEST_SKIP() << "the system tells of no changes in folders";
    LookAhead::SetChangeWatchMaker(GetParam().make);
    SystemWatchAgain again;
    for (const char* name :
         {"SavedAfterTheLookAheadLooked", "SavedInOtherWaysAfterTheLookAheadLooked"}) {
        SCOPED_TRACE(name);
        Outcome alone, ahead;
        try {
            alone = RunOn(ShapeNamed(name), 0);
            ahead = RunOn(ShapeNamed(name), kLookAheadThreads);
        } catch (const test::Unavailable& unavailable) {
            GTEST_SKIP() << unavailable.why;
        }
        ASSERT_FALSE(alone.log.empty());
        EXPECT_EQ(ahead.log, alone.log);
        EXPECT_EQ(ahead.after, alone.after);
    }
}

INSTANTIATE_TEST_SUITE_P(Watches, UnwatchedChanges, ::testing::ValuesIn(kUnwatched),
                         [](const auto& row) { return std::string(row.param.name); });

// Counts the watches a walk holds at once; tells of no change, as none is
// made.
class CountingWatch : public platform::ChangeWatch {
public:
    struct Counts {
        std::mutex mutex;
        std::set<platform::WatchToken> live;
        std::size_t most = 0;
        std::size_t started = 0;
    };
    explicit CountingWatch(std::shared_ptr<Counts> counts) : counts_(std::move(counts)) {}
    std::optional<platform::WatchToken> Watch(const platform::FolderHandle& folder) override {
        if (!folder.Valid())
            return std::nullopt;
        std::lock_guard lock(counts_->mutex);
        const platform::WatchToken token = static_cast<platform::WatchToken>(++counts_->started);
        counts_->live.insert(token);
        counts_->most = std::max(counts_->most, counts_->live.size());
        return token;
    }
    void Unwatch(platform::WatchToken token) override {
        std::lock_guard lock(counts_->mutex);
        EXPECT_EQ(counts_->live.erase(token), 1u) << "a watch ended twice, or never started";
    }
    bool TakeChanges(std::vector<platform::FolderChange>&) override { return true; }

private:
    std::shared_ptr<Counts> counts_;
};

// A walk lets go of each folder pair's watches as it leaves the pair: on a
// tree far wider than the look-ahead goes ahead, it never holds more than
// those of the pairs looked at ahead and of the pairs it is in, and none
// once it is done.
TEST(LookAheadWatches, AreLetGoOfAsTheWalkLeavesTheirFolders) {
    constexpr std::size_t kFolders = 2 * LookAhead::kMostTasksAhead + LookAhead::kMostHeldPairs;
    Sides sides;
    for (std::size_t i = 0; i < kFolders; ++i) {
        const std::string name = "s" + std::to_string(i) + "/f";
        sides.tree.Write("A/" + name, "same", kDated);
        sides.tree.Write("B/" + name, "same", kDated);
    }
    auto counts = std::make_shared<CountingWatch::Counts>();
    LookAhead::SetChangeWatchMaker([counts] { return std::make_unique<CountingWatch>(counts); });
    SystemWatchAgain again;
    TestHost host;
    host.path1 = sides.a;
    host.path2 = sides.b;
    host.twoWay = false;
    host.lookAheadThreads = kLookAheadThreads;
    RunCommand(host);

    EXPECT_EQ(host.pairsCompared, static_cast<int>(kFolders));
    EXPECT_EQ(host.copiesDone, 0);
    // Both sides of every pair, the top's too.
    EXPECT_GE(counts->started, 2 * (kFolders + 1));
    const std::size_t pairsInTheWalk = 2; // the top and one sub-folder
    EXPECT_LE(counts->most, 2 * (LookAhead::kMostTasksAhead + pairsInTheWalk));
    EXPECT_TRUE(counts->live.empty());
}

} // namespace
} // namespace mirvex
