// Listings (file_system.h): every entry, "." and ".." first and the rest in
// byte order, each with its kind, and the system's words when a folder
// cannot be listed.

#include "contract_fixture.h"
#include "system_setup.h"

#include <filesystem>
#include <system_error>

namespace mirvex::contract {
namespace {

using namespace platform;

using ListingOrder = ContractTest;

// Names that sort apart by their bytes, not by case, locale or "natural"
// order: punctuation before "." and digits, capitals before small letters,
// a name before its longer forms, and UTF-8 (lead bytes from 0xC3) last. No
// two differ by case alone, so that a file system that ignores case holds
// them all.
TEST_F(ListingOrder, DotsFirstThenEveryNameInByteOrderEveryTime) {
    for (const char* name :
         {"b", "\xe6\x96\x87", "a0", "-x", "B2", ".a", "!x", "a.txt", "\xc3\xa9", "Z", "a"})
        tree.Write(name, "");
    tree.MakeFolder("sub");
    const std::string expected = ". .. !x -x .a B2 Z a a.txt a0 b sub \xc3\xa9 \xe6\x96\x87";

    const FolderHandle folder = Held();
    const Listing first = ListFolder(folder);
    EXPECT_FALSE(first.error.has_value()) << *first.error;
    EXPECT_EQ(Names(first), expected);
    // Through the same handle again, through a second handle, and by path.
    const Listing again = ListFolder(folder);
    EXPECT_FALSE(again.error.has_value());
    EXPECT_EQ(Names(again), expected);
    EXPECT_EQ(Names(ListFolder(AnotherHandle(folder))), expected);
    EXPECT_EQ(Names(ListFolder(tree.Root())), expected);
}

// A listing for a few names holds those the filter keeps, in the same
// order, the dots only when kept, through a handle listed before too.
TEST_F(ListingOrder, AFilteredListingKeepsOnlyTheNamesAskedFor) {
    for (const char* name : {"b.tmp", "a", "A.tmp", "c", ".x.tmp"})
        tree.Write(name, "");
    tree.MakeFolder("d.tmp");
    const FolderHandle folder = Held();
    const auto endsInTmp = [](const std::string& name) { return name.ends_with(".tmp"); };
    EXPECT_EQ(Names(ListFolder(folder, endsInTmp)), ".x.tmp A.tmp b.tmp d.tmp");
    EXPECT_EQ(Names(ListFolder(folder)), ". .. .x.tmp A.tmp a b.tmp c d.tmp");
    EXPECT_EQ(Names(ListFolder(folder, endsInTmp)), ".x.tmp A.tmp b.tmp d.tmp");
    const auto dotsOnly = [](const std::string& name) { return name == "." || name == ".."; };
    EXPECT_EQ(Names(ListFolder(folder, dotsOnly)), ". ..");
}

TEST_F(ListingOrder, AnEmptyFolderHoldsTheDotsOnly) {
    const Listing listing = ListFolder(Held());
    EXPECT_FALSE(listing.error.has_value());
    EXPECT_EQ(Names(listing), ". ..");
}

TEST_F(ListingOrder, AMissingFolderGivesTheWordsForNothingFound) {
    const FolderHandle missing = Held("missing/");
    EXPECT_FALSE(missing.Valid());
    const Listing held = ListFolder(missing);
    ASSERT_TRUE(held.error.has_value());
    EXPECT_EQ(*held.error, NotFoundText());
    EXPECT_TRUE(held.entries.empty());
    const Listing byPath = ListFolder(tree.Path("missing/"));
    ASSERT_TRUE(byPath.error.has_value());
    EXPECT_EQ(*byPath.error, NotFoundText());
}

// What the listing says each kind of entry is; links are never followed,
// whatever they lead to.
struct KindCase {
    const char* name;
    bool (*make)(const test::TempTree& tree, const std::string& entry); // false: skip
    ListedEntry::Kind kind;
};

void PrintTo(const KindCase& row, std::ostream* out) {
    *out << row.name;
}

class ListedKinds : public ContractTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ListedKinds, EachEntryIsListedWithWhatItIs) {
    tree.Write("target", "x");
    tree.MakeFolder("target folder");
    if (!GetParam().make(tree, tree.Path("entry")))
        GTEST_SKIP() << "the system cannot make " << GetParam().name;
    const Listing listing = ListFolder(Held());
    ASSERT_FALSE(listing.error.has_value()) << *listing.error;
    ASSERT_EQ(Names(listing), ". .. entry target target folder");
    EXPECT_EQ(listing.entries[0].kind, ListedEntry::Kind::Folder); // "."
    EXPECT_EQ(listing.entries[1].kind, ListedEntry::Kind::Folder); // ".."
    EXPECT_EQ(listing.entries[2].kind, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListedKinds,
    ::testing::Values(KindCase{"Folder",
                               [](const test::TempTree& tree, const std::string&) {
                                   tree.MakeFolder("entry");
                                   return true;
                               },
                               ListedEntry::Kind::Folder},
                      KindCase{"File",
                               [](const test::TempTree& tree, const std::string&) {
                                   tree.Write("entry", "content");
                                   return true;
                               },
                               ListedEntry::Kind::File},
                      KindCase{"LinkToAFile",
                               [](const test::TempTree&, const std::string& entry) {
                                   return MakeLink("target", entry);
                               },
                               ListedEntry::Kind::Link},
                      KindCase{"LinkToAFolder",
                               [](const test::TempTree&, const std::string& entry) {
                                   return MakeLink("target folder", entry);
                               },
                               ListedEntry::Kind::Link},
                      KindCase{"LinkLeadingNowhere",
                               [](const test::TempTree&, const std::string& entry) {
                                   return MakeLink("gone", entry);
                               },
                               ListedEntry::Kind::Link},
                      KindCase{"Other",
                               [](const test::TempTree&, const std::string& entry) {
                                   return MakeOtherEntry(entry);
                               },
                               ListedEntry::Kind::Other}),
    [](const ::testing::TestParamInfo<KindCase>& row) { return std::string(row.param.name); });

using UnreadableFolder = ContractTest;

// A folder whose entries the user may not read: its listing fails with the
// words the system gives anyone who tries to list it, held or named by
// path, while a name in it can still be looked up.
TEST_F(UnreadableFolder, ItsListingGivesTheSystemsWords) {
    if (const auto why = WhyAccessCannotBeRestricted())
        GTEST_SKIP() << *why;
    tree.Write("shut/f", "abc");
    MakeFolderUnlistable(tree.Path("shut"));
    const std::string seen = WithoutPrivileges(tree.Root(), [&] {
        std::error_code refused;
        std::filesystem::directory_iterator(tree.Path("shut"), refused);
        if (!refused)
            return std::string("the system lists the folder");
        std::string s;
        const FolderHandle parent = Held();
        const Listing held = ListFolder(OpenSubfolder(parent, "shut"));
        const Listing named = ListFolder(tree.Path("shut/"));
        for (const Listing* listing : {&held, &named}) {
            const std::string words = listing->error.value_or("no error");
            s.append(words == refused.message() ? "the same words" : "other words: " + words)
                .append(listing->entries.empty() ? ", no entries; " : ", entries; ");
        }
        const FileLookup found = LookUpFile(OpenSubfolder(parent, "shut"), "f");
        s.append(found.state == FileLookup::State::Readable && found.size == 3 ? "f found"
                                                                               : "f not found");
        return s;
    });
    EXPECT_EQ(seen, "the same words, no entries; the same words, no entries; f found");
}

} // namespace
} // namespace mirvex::contract
