// Looking names up in held folders (file_system.h, held_folder.h): what
// stands under a name, never through a symbolic link, and folders opened
// without following one.

#include "contract_fixture.h"
#include "held_folder.h"
#include "path_chars.h"
#include "system_setup.h"
#include "trash.h"

#include <filesystem>
#include <fstream>

namespace mirvex::contract {
namespace {

using namespace platform;
using State = FileLookup::State;
using Kind = ListedEntry::Kind;

constexpr std::int64_t kWritten = 1500000000;
constexpr std::int32_t kWrittenNs = 123456700; // whole tenths of a microsecond

// Each kind of entry as a look-up of its name, a look at the entry itself
// and an attempt to open it as a sub-folder see it.
struct EntryCase {
    const char* name;
    bool (*make)(const test::TempTree& tree, const std::string& entry); // false: skip
    State lookUp;
    std::optional<Kind> inspected; // nothing: no entry
    bool opensAsSubfolder;
};

void PrintTo(const EntryCase& row, std::ostream* out) {
    *out << row.name;
}

class EntryLookUps : public ContractTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryLookUps, NothingIsFollowedOrOpened) {
    const EntryCase& row = GetParam();
    tree.Write("target", "target content");
    tree.Write("target folder/inner", "");
    if (!row.make(tree, tree.Path("entry")))
        GTEST_SKIP() << "the system cannot make " << row.name;
    const FolderHandle folder = Held();

    const FileLookup found = LookUpFile(folder, "entry");
    EXPECT_EQ(found.state, row.lookUp);
    if (row.lookUp == State::Readable) {
        EXPECT_EQ(found.size, 7);
        EXPECT_EQ(found.lastWriteSeconds, kWritten);
        EXPECT_EQ(found.lastWriteNanoseconds, kWrittenNs);
    }

    const auto facts = InspectEntry(folder, "entry");
    ASSERT_EQ(facts.has_value(), row.inspected.has_value());
    if (facts) {
        EXPECT_EQ(facts->kind, *row.inspected);
    }
    if (facts && facts->kind == Kind::Link) {
        // A link is looked at itself: it is not what it leads to.
        for (const char* target : {"target", "target folder"})
            EXPECT_NE(facts->Folder(), InspectEntry(folder, target)->Folder()) << target;
    }
    if (row.lookUp == State::Readable) {
        EXPECT_EQ(facts->identity.size, 7);
        EXPECT_EQ(facts->identity.lastWriteSeconds, kWritten);
        EXPECT_EQ(facts->identity.lastWriteNanoseconds, kWrittenNs);
    }

    const FolderHandle sub = OpenSubfolder(folder, "entry");
    EXPECT_EQ(sub.Valid(), row.opensAsSubfolder);
    if (!sub.Valid()) {
        EXPECT_FALSE(sub.Error().empty());
    }
    if (row.lookUp == State::Missing) {
        EXPECT_EQ(sub.Error(), NotFoundText());
    }
    if (row.inspected == Kind::Folder) {
        EXPECT_EQ(IdentityOf(sub), facts->Folder());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryLookUps,
    ::testing::Values(EntryCase{"Missing",
                                [](const test::TempTree&, const std::string&) { return true; },
                                State::Missing, std::nullopt, false},
                      EntryCase{"File",
                                [](const test::TempTree& tree, const std::string&) {
                                    tree.Write("entry", "content", kWritten, kWrittenNs);
                                    return true;
                                },
                                State::Readable, Kind::File, false},
                      EntryCase{"Folder",
                                [](const test::TempTree& tree, const std::string&) {
                                    tree.MakeFolder("entry");
                                    return true;
                                },
                                State::NotRegular, Kind::Folder, true},
                      EntryCase{"LinkToAFile",
                                [](const test::TempTree&, const std::string& entry) {
                                    return MakeLink("target", entry);
                                },
                                State::NotRegular, Kind::Link, false},
                      EntryCase{"LinkToAFolder",
                                [](const test::TempTree&, const std::string& entry) {
                                    return MakeLink("target folder", entry);
                                },
                                State::NotRegular, Kind::Link, false},
                      EntryCase{"LinkLeadingNowhere",
                                [](const test::TempTree&, const std::string& entry) {
                                    return MakeLink("gone", entry);
                                },
                                State::NotRegular, Kind::Link, false},
                      EntryCase{"Other", // and looking it up must not block
                                [](const test::TempTree&, const std::string& entry) {
                                    return MakeOtherEntry(entry);
                                },
                                State::NotRegular, Kind::Other, false}),
    [](const ::testing::TestParamInfo<EntryCase>& row) { return std::string(row.param.name); });

using LookUpFileContract = ContractTest;

TEST_F(LookUpFileContract, NoFolderOrNoNameFindsNothing) {
    tree.Write("f", "x");
    EXPECT_EQ(LookUpFile(Held("missing/"), "f").state, State::Missing);
    EXPECT_EQ(LookUpFile(Held(), "").state, State::Missing);
    EXPECT_FALSE(InspectEntry(Held(), "").has_value());
}

// A file the user may not read is there, not missing: nothing may take its
// name for free.
TEST_F(LookUpFileContract, AFileThatMayNotBeReadIsUnreadable) {
    if (const auto why = WhyAccessCannotBeRestricted())
        GTEST_SKIP() << *why;
    tree.Write("f", "secret");
    MakeFileUnreadable(tree.Path("f"));
    const std::string seen = WithoutPrivileges(tree.Root(), [&] {
        if (std::ifstream(tree.Path("f")))
            return std::string("the system lets the file be read");
        return std::string(LookUpFile(Held(), "f").state == State::Unreadable ? "unreadable"
                                                                              : "not unreadable");
    });
    EXPECT_EQ(seen, "unreadable");
}

// Names are names in the held folder: a path through a symbolic link on
// the way reaches nothing behind the link, for looking, reading, making,
// replacing or putting back.
struct PathCase {
    const char* name;
    const char* path;
};

void PrintTo(const PathCase& row, std::ostream* out) {
    *out << row.name;
}

class PathsAsNames : public ContractTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathsAsNames, ReachNothingThroughALink) {
    test::TempTree outside;
    outside.Write("f", "outside");
    outside.MakeFolder("d");
    if (!MakeLink(outside.Root(), tree.Path("link")))
        GTEST_SKIP() << "the system cannot make links";
    tree.Write("src", "new content");
    tree.Write("kept", "kept content");
    const std::string path = GetParam().path;
    const FolderHandle folder = Held();
    TrashPlace place(folder, "kept");
    ASSERT_TRUE(place.Reserved() && place.MoveIn().Done());
    place.Confirm();
    const FileIdentity kept = *InspectKept(place.Token()).file;

    EXPECT_EQ(LookUpFile(folder, path).state, State::Missing);
    EXPECT_FALSE(InspectEntry(folder, path).has_value());
    EXPECT_FALSE(OpenSubfolder(folder, path).Valid());
    EXPECT_FALSE(CopyReplacing(folder, "copied", folder, path, ReplacedFiles::Delete).TookPlace());
    EXPECT_FALSE(LookUpFile(folder, "copied").state == State::Readable);
    for (const std::string& made : {path, path + "-new"}) {
        EXPECT_FALSE(CopyReplacing(folder, made, folder, "src", ReplacedFiles::Delete).TookPlace())
            << made;
        EXPECT_FALSE(CreateSubfolder(folder, made).has_value()) << made;
    }
    EXPECT_FALSE(RestoreKept(place.Token(), kept, folder, path + "-back", false).Done());
    EXPECT_EQ(InspectKept(place.Token()).file, kept);
    EXPECT_EQ(test::ListNames(outside.Root()), "d f");
    EXPECT_EQ(test::ReadFile(outside.Path("f")), "outside");
}

INSTANTIATE_TEST_SUITE_P(Table, PathsAsNames,
                         ::testing::Values(PathCase{"LinkThenName", "link/f"},
                                           PathCase{"LinkThenFolder", "link/d"}),
                         [](const ::testing::TestParamInfo<PathCase>& row) {
                             return std::string(row.param.name);
                         });

// Folders reached one level at a time from the root, with no link on the
// way and no "..".
struct WithoutLinksCase {
    const char* name;
    const char* relative; // below the tree's real path; "" for the path itself
    bool opens;
    bool absolute = true;
};

void PrintTo(const WithoutLinksCase& row, std::ostream* out) {
    *out << row.name;
}

class FolderWithoutLinks : public ContractTest,
                           public ::testing::WithParamInterface<WithoutLinksCase> {};

TEST_P(FolderWithoutLinks, OpensOnlyARealPath) {
    tree.Write("a/b/f", "x");
    tree.Write("file", "x");
    if (!MakeLink("a", tree.Path("link to a")) || !MakeLink("b", tree.Path("a/link to b")))
        GTEST_SKIP() << "the system cannot make links";
    const WithoutLinksCase& row = GetParam();
    const std::string path =
        row.absolute ? RealRoot() + "/" + row.relative : std::string(row.relative);
    const FolderHandle folder = OpenFolderWithoutLinks(path);
    EXPECT_EQ(folder.Valid(), row.opens) << path;
    if (row.opens) {
        EXPECT_EQ(IdentityOf(folder), IdentityOf(OpenNamedFolder(path)));
        EXPECT_EQ(HeldFolderPath(folder).value_or("none"), RealPathOf(path).value_or("?"));
    } else {
        EXPECT_FALSE(folder.Error().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderWithoutLinks,
    ::testing::Values(WithoutLinksCase{"TheTree", "", true},
                      WithoutLinksCase{"Nested", "a/b", true},
                      WithoutLinksCase{"LinkAsTheLastLevel", "link to a", false},
                      WithoutLinksCase{"LinkOnTheWay", "link to a/b", false},
                      WithoutLinksCase{"LinkAsTheLastLevelBelow", "a/link to b", false},
                      WithoutLinksCase{"ClimbingUp", "a/../a/b", false},
                      WithoutLinksCase{"MissingLevel", "a/missing/b", false},
                      WithoutLinksCase{"FileAsTheLastLevel", "file", false},
                      WithoutLinksCase{"FileOnTheWay", "file/b", false},
                      WithoutLinksCase{"Relative", "a/b", false, false}),
    [](const ::testing::TestParamInfo<WithoutLinksCase>& row) {
        return std::string(row.param.name);
    });

using HeldFolders = ContractTest;

// Longer than any path the system takes in one call: made, opened and
// named one level at a time. Where the system cannot reach paths of any
// length at all (wine reaches each file by its Unix path, up to 4096
// bytes), as deep as it can: still past the 260 characters of a Windows
// path without the \\?\ form.
TEST_F(HeldFolders, PathsOfAnyLengthOpenAndAreNamed) {
    const std::string level(200, 'd');
    const std::optional<std::size_t> room = RoomForPathsBelow(RealRoot());
    const std::size_t levels = room ? *room / (level.size() + 1) : 30;
    FolderHandle folder = Held();
    std::string path = RealRoot();
    for (std::size_t depth = 0; depth < levels; ++depth) {
        const FolderCreation made = CreateSubfolder(folder, level);
        ASSERT_TRUE(made && *made)
            << (made ? "already there" : made.error().words) << " at depth " << depth;
        folder = OpenSubfolder(folder, level);
        ASSERT_TRUE(folder.Valid()) << folder.Error() << " at depth " << depth;
        path += PathSeparator() + level; // as the system names held folders
    }
    ASSERT_GT(path.size(), room ? 260u : 6000u);
    const FolderHandle opened = OpenFolderWithoutLinks(path);
    ASSERT_TRUE(opened.Valid()) << opened.Error();
    EXPECT_EQ(IdentityOf(opened), IdentityOf(folder));
    EXPECT_EQ(HeldFolderPath(folder).value_or("none"), path);
}

// A held folder stays the folder it was when its path is renamed, and
// another folder put in its place is not it.
TEST_F(HeldFolders, StayTheSameFolderWhenTheirPathIsRenamed) {
    if (const auto why = WhyHeldFoldersKeepTheirOldPath())
        GTEST_SKIP() << *why;
    tree.Write("a/f", "first");
    const FolderHandle folder = Held("a/");
    const FolderHandle another = AnotherHandle(folder);
    std::filesystem::rename(tree.Path("a"), tree.Path("b"));
    tree.Write("a/g", "second");

    EXPECT_EQ(LookUpFile(folder, "f").state, State::Readable);
    EXPECT_EQ(LookUpFile(folder, "g").state, State::Missing);
    EXPECT_EQ(Names(ListFolder(another)), ". .. f");
    EXPECT_EQ(HeldFolderPath(folder).value_or("none"), RealRoot() + PathSeparator() + "b");
    EXPECT_EQ(IdentityOf(folder), IdentityOf(Held("b/")));
    EXPECT_FALSE(IdentityOf(folder) == IdentityOf(Held("a/")));
}

// The user's own links on the way to a folder they name are followed.
TEST_F(HeldFolders, ANamedFolderIsReachedThroughTheUsersLink) {
    tree.Write("real/f", "x");
    if (!MakeLink("real", tree.Path("link")))
        GTEST_SKIP() << "the system cannot make links";
    const FolderHandle folder = OpenNamedFolder(tree.Path("link"));
    ASSERT_TRUE(folder.Valid()) << folder.Error();
    EXPECT_EQ(IdentityOf(folder), IdentityOf(Held("real")));
    EXPECT_EQ(LookUpFile(folder, "f").state, State::Readable);
}

} // namespace
} // namespace mirvex::contract
