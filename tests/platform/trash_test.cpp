// Keeping files in the trash and putting them back (trash.h): a file the
// program put away is found, and put back, by the token and the identity
// the platform gave for it; nothing else is ever taken back.

#include "contract_fixture.h"
#include "held_folder.h"
#include "system_setup.h"
#include "trash.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace mirvex::contract {
namespace {

using namespace platform;
namespace fs = std::filesystem;

// How a file is put away: kept (its name may stay standing) or moved in.
enum class PutAway { Keep, MoveIn };

// Puts `name` of `folder` away for good; gives the platform's token for
// it, or none (and a failure) when that did not work.
KeptFile PutInTheTrash(const FolderHandle& folder, const std::string& name, PutAway how,
                       TrashPlace::Flush flush = TrashPlace::Flush::EachStep) {
    TrashPlace place(folder, name, flush);
    EXPECT_TRUE(place.Reserved()) << place.Reservation().detail;
    const TrashOutcome done = how == PutAway::Keep ? place.Keep() : place.MoveIn();
    EXPECT_TRUE(done.Done()) << done.detail;
    if (!done.Done())
        return {};
    place.Confirm();
    return place.Token();
}

// Makes `name` a new file, as a copy's rename over it would.
void NewFileUnder(const test::TempTree& tree, const std::string& name) {
    fs::remove(tree.Path(name));
    tree.Write(name, "new");
}

struct PutAwayCase {
    const char* name;
    PutAway how;
    // A place whose steps a copy flushes with its own flush of the file
    // system puts files away all the same.
    TrashPlace::Flush flush = TrashPlace::Flush::EachStep;
};

void PrintTo(const PutAwayCase& row, std::ostream* out) {
    *out << row.name;
}

class TrashedFiles : public ContractTest, public ::testing::WithParamInterface<PutAwayCase> {};

TEST_P(TrashedFiles, AreFoundAndPutBackByWhatThePlatformGave) {
    tree.Write("f", "old content", 1300000000);
    const FolderHandle folder = Held();
    const FileIdentity old = InspectEntry(folder, "f")->identity;
    const KeptFile trashed = PutInTheTrash(folder, "f", GetParam().how, GetParam().flush);
    ASSERT_FALSE(trashed.Empty());

    const TrashedFile found = InspectKept(trashed);
    EXPECT_TRUE(found.trust.Done()) << found.trust.detail;
    EXPECT_EQ(found.file, old);
    EXPECT_EQ(test::ReadFile(PathOfKept(trashed)), "old content");

    // Back over a file that took the name meanwhile, only when asked to
    // replace it.
    NewFileUnder(tree, "f");
    const TrashOutcome refused = RestoreKept(trashed, old, folder, "f", false);
    EXPECT_FALSE(refused.Done());
    EXPECT_EQ(test::ReadFile(tree.Path("f")), "new");
    EXPECT_EQ(InspectKept(trashed).file, old);

    const TrashOutcome back = RestoreKept(trashed, old, folder, "f", true);
    EXPECT_TRUE(back.Done()) << back.detail;
    EXPECT_EQ(InspectEntry(folder, "f")->identity, old);
    EXPECT_EQ(test::ReadFile(tree.Path("f")), "old content");
    EXPECT_FALSE(InspectKept(trashed).file.has_value());
}

TEST_P(TrashedFiles, GoBackToAFreeName) {
    tree.Write("f", "old content");
    const FolderHandle folder = Held();
    const FileIdentity old = InspectEntry(folder, "f")->identity;
    const KeptFile trashed = PutInTheTrash(folder, "f", GetParam().how, GetParam().flush);
    ASSERT_FALSE(trashed.Empty());
    fs::remove(tree.Path("f")); // a link's own name goes, as a copy's rename takes it

    const TrashOutcome back = RestoreKept(trashed, old, folder, "f", false);
    EXPECT_TRUE(back.Done()) << back.detail;
    EXPECT_EQ(InspectEntry(folder, "f")->identity, old);
    EXPECT_FALSE(InspectKept(trashed).file.has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, TrashedFiles,
                         ::testing::Values(PutAwayCase{"Kept", PutAway::Keep},
                                           PutAwayCase{"MovedIn", PutAway::MoveIn},
                                           PutAwayCase{"KeptFlushedByCaller", PutAway::Keep,
                                                       TrashPlace::Flush::ByCaller},
                                           PutAwayCase{"MovedInFlushedByCaller", PutAway::MoveIn,
                                                       TrashPlace::Flush::ByCaller}),
                         [](const ::testing::TestParamInfo<PutAwayCase>& row) {
                             return std::string(row.param.name);
                         });

// What is offered as a kept file and was not put away by the program, or
// is no longer the file it put away, is never taken back.
using Offer = std::optional<std::pair<KeptFile, FileIdentity>>;

struct ForeignCase {
    const char* name;
    // Gives the token and identity to offer, from a file kept as `trashed`
    // with identity `kept`; nothing when the system cannot set it up.
    Offer (*offer)(const test::TempTree& tree, const KeptFile& trashed, const FileIdentity& kept);
};

void PrintTo(const ForeignCase& row, std::ostream* out) {
    *out << row.name;
}

class NotPutAwayByUs : public ContractTest, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(NotPutAwayByUs, IsNotTakenBack) {
    tree.Write("f", "old content");
    const FolderHandle folder = Held();
    const FileIdentity old = InspectEntry(folder, "f")->identity;
    const KeptFile trashed = PutInTheTrash(folder, "f", PutAway::MoveIn);
    ASSERT_FALSE(trashed.Empty());
    const Offer offered = GetParam().offer(tree, trashed, old);
    if (!offered)
        GTEST_SKIP() << "the system cannot set up " << GetParam().name;
    const auto& [token, identity] = *offered;
    const std::string path = PathOfKept(token);
    const std::string content = test::ReadFile(path);

    const TrashOutcome taken = RestoreKept(token, identity, folder, "f", true);
    EXPECT_FALSE(taken.Done());
    EXPECT_EQ(LookUpFile(folder, "f").state, FileLookup::State::Missing);
    EXPECT_TRUE(test::Exists(path));
    EXPECT_EQ(test::ReadFile(path), content);
}

// A token for the file `name` of `folder`, which no trash place kept.
Offer TokenFor(const std::string& folder, const std::string& name) {
    const auto facts = InspectEntry(OpenNamedFolder(folder), name);
    if (!facts)
        return std::nullopt;
    return std::make_pair(KeptFileAt(folder + name), facts->identity);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotPutAwayByUs,
    ::testing::Values(
        ForeignCase{"AnotherFileInItsPlace",
                    [](const test::TempTree& tree, const KeptFile& trashed,
                       const FileIdentity& kept) -> Offer {
                        fs::rename(tree.Write("other", "another file"), PathOfKept(trashed));
                        return std::make_pair(trashed, kept);
                    }},
        ForeignCase{
            "ChangedSince",
            [](const test::TempTree&, const KeptFile& trashed, const FileIdentity& kept) -> Offer {
                std::ofstream(PathOfKept(trashed), std::ios::app) << " and more";
                return std::make_pair(trashed, kept);
            }},
        ForeignCase{"AFileOutsideAnyTrash",
                    [](const test::TempTree& tree, const KeptFile&, const FileIdentity&) {
                        tree.Write("elsewhere/g", "a file of the user's");
                        return TokenFor(tree.Path("elsewhere/"), "g");
                    }},
        ForeignCase{"AFolderLaidOutLikeATrash",
                    [](const test::TempTree& tree, const KeptFile&, const FileIdentity&) {
                        tree.Write("lookalike/files/g", "a file of the user's");
                        tree.MakeFolder("lookalike/info");
                        return TokenFor(tree.Path("lookalike/files/"), "g");
                    }},
        ForeignCase{"ReachedThroughALink",
                    [](const test::TempTree& tree, const KeptFile& trashed,
                       const FileIdentity& kept) -> Offer {
                        // The very file, by a path with a link on the way to
                        // the folder that holds it.
                        const fs::path path = PathOfKept(trashed);
                        const fs::path holder = path.parent_path();
                        if (!MakeLink(holder.parent_path().string(), tree.Path("trash link")))
                            return std::nullopt;
                        const fs::path linked =
                            fs::path(tree.Path("trash link")) / holder.filename() / path.filename();
                        return std::make_pair(KeptFileAt(linked.string()), kept);
                    }}),
    [](const ::testing::TestParamInfo<ForeignCase>& row) { return std::string(row.param.name); });

// A place given back, at any stage and however it ends unconfirmed, leaves
// the file where it was and nothing of it in the trash.
struct GiveBackCase {
    const char* name;
    int stage; // 0 reserved, 1 kept, 2 moved in
    bool byEnding;
};

void PrintTo(const GiveBackCase& row, std::ostream* out) {
    *out << row.name;
}

class PlacesGivenBack : public ContractTest, public ::testing::WithParamInterface<GiveBackCase> {};

TEST_P(PlacesGivenBack, LeaveTheFileWhereItWas) {
    tree.Write("f", "content");
    const FolderHandle folder = Held();
    const std::string before = EntryText(folder, "f");
    KeptFile trashed;
    {
        TrashPlace place(folder, "f");
        ASSERT_TRUE(place.Reserved()) << place.Reservation().detail;
        trashed = place.Token();
        EXPECT_FALSE(InspectKept(trashed).file.has_value()); // untouched until kept
        if (GetParam().stage == 1) {
            ASSERT_TRUE(place.Keep().Done());
        }
        if (GetParam().stage == 2) {
            ASSERT_TRUE(place.MoveIn().Done());
        }
        if (!GetParam().byEnding)
            place.GiveBack();
    }
    EXPECT_EQ(EntryText(folder, "f"), before);
    EXPECT_EQ(test::ReadFile(tree.Path("f")), "content");
    EXPECT_FALSE(InspectKept(trashed).file.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlacesGivenBack,
    ::testing::Values(GiveBackCase{"Reserved", 0, false}, GiveBackCase{"Kept", 1, false},
                      GiveBackCase{"MovedIn", 2, false}, GiveBackCase{"ReservedAndEnded", 0, true},
                      GiveBackCase{"KeptAndEnded", 1, true},
                      GiveBackCase{"MovedInAndEnded", 2, true}),
    [](const ::testing::TestParamInfo<GiveBackCase>& row) { return std::string(row.param.name); });

// A file swapped in since it was looked at is not the one to put away.
TEST_P(TrashedFiles, OnlyTheExpectedFileIsPutAway) {
    tree.Write("f", "swapped in");
    const FolderHandle folder = Held();
    FileIdentity expected = InspectEntry(folder, "f")->identity;
    expected.size += 1;
    const std::string before = EntryText(folder, "f");
    TrashPlace place(folder, "f");
    ASSERT_TRUE(place.Reserved()) << place.Reservation().detail;
    const TrashOutcome outcome =
        GetParam().how == PutAway::Keep ? place.Keep(nullptr, &expected) : place.MoveIn(&expected);
    EXPECT_EQ(outcome.failure, TrashFailure::NotTheFile);
    EXPECT_EQ(EntryText(folder, "f"), before);
    EXPECT_FALSE(InspectKept(place.Token()).file.has_value());
}

using TrashContract = ContractTest;

TEST_F(TrashContract, NoPlaceWhenNoTrashTakesTheFile) {
    tree.Write("f", "content");
    BlockTrash(user);
    const FolderHandle folder = Held();
    const std::string before = EntryText(folder, "f");
    TrashPlace place(folder, "f");
    EXPECT_FALSE(place.Reserved());
    EXPECT_EQ(place.Reservation().failure, TrashFailure::NoTrash);
    EXPECT_EQ(EntryText(folder, "f"), before);
}

// A file kept under a second name, while it still stands under its own,
// loses only the second name.
TEST_F(TrashContract, ASecondNameIsDroppedOnlyWhileTheFileStands) {
    tree.Write("f", "content");
    const FolderHandle folder = Held();
    const FileIdentity identity = InspectEntry(folder, "f")->identity;
    TrashPlace place(folder, "f");
    ASSERT_TRUE(place.Reserved()) << place.Reservation().detail;
    TrashPlace::Kept how{};
    ASSERT_TRUE(place.Keep(&how).Done());
    place.Confirm();
    if (how != TrashPlace::Kept::AsLink)
        GTEST_SKIP() << "the file system keeps no second names";
    const KeptFile trashed = place.Token();

    fs::rename(tree.Path("f"), tree.Path("g"));
    tree.Write("f", "another file");
    EXPECT_EQ(DropKeptSecondName(trashed, identity, folder, "f").failure, TrashFailure::NotTheFile);
    EXPECT_EQ(InspectKept(trashed).file, identity);

    fs::rename(tree.Path("g"), tree.Path("f"));
    const TrashOutcome dropped = DropKeptSecondName(trashed, identity, folder, "f");
    EXPECT_TRUE(dropped.Done()) << dropped.detail;
    EXPECT_FALSE(InspectKept(trashed).file.has_value());
    EXPECT_EQ(InspectEntry(folder, "f")->identity, identity);
    EXPECT_EQ(test::ReadFile(tree.Path("f")), "content");
}

} // namespace
} // namespace mirvex::contract
