// Folder listings and sub-folders opened through held folders.

#include "file_system.h"
#include "ordinary_user.h"
#include "temp_tree.h"
#include "test_system.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvex::platform {
namespace {

using test::TempTree;

std::string Names(const Listing& listing) {
    std::string names;
    for (const ListedEntry& entry : listing.entries)
        names.append(names.empty() ? "" : " ").append(entry.name);
    return names;
}

// "." and ".." first, then every other name in byte order, names that sort
// before "." among them; a folder listed again through the same handle is
// listed whole again.
TEST(ListFolder, DotsFirstThenByteOrderEveryTime) {
    TempTree tree;
    // "B" beside "b" only where they are two names.
    const bool upperCase = test::Can(test::Need::CaseSensitiveNames);
    for (const char* name : {"b", "-x", "B", ".a", "!x", ".-x", "\xe6\x96\x87", "a"})
        if (upperCase || std::string(name) != "B")
            tree.Write(name, "");
    const FolderHandle folder = OpenNamedFolder(tree.Root());
    const std::string expected =
        std::string(". .. !x -x .-x .a ") + (upperCase ? "B " : "") + "a b \xe6\x96\x87";
    const Listing first = ListFolder(folder);
    EXPECT_EQ(Names(first), expected);
    EXPECT_FALSE(first.error.has_value());
    const Listing again = ListFolder(folder);
    EXPECT_EQ(Names(again), expected);
    EXPECT_FALSE(again.error.has_value());
}

// A folder that may be entered but not read: names in it are looked up,
// its listing fails with the system's words; one that may not be entered
// either gives nothing.
TEST(ListFolder, AFolderThatMayNotBeReadIsEnteredButNotListed) {
    TempTree tree;
    tree.Write("enter/f", "abc");
    tree.Write("shut/f", "abc");
    MIRVEX_SKIP_WITHOUT(PermissionBits);
    ASSERT_TRUE(test::SetPermissionBits(tree.Root(), 0755));
    ASSERT_TRUE(test::SetPermissionBits(tree.Path("enter"), 0311));
    ASSERT_TRUE(test::SetPermissionBits(tree.Path("shut"), 0300));
    const std::string seen = test::AsOrdinaryUser([&] {
        std::string s;
        for (const char* name : {"enter", "shut"}) {
            const FolderHandle parent = OpenNamedFolder(tree.Root());
            const FolderHandle folder = OpenSubfolder(parent, name);
            const Listing listing = ListFolder(folder);
            const FileLookup found = LookUpFile(folder, "f");
            s.append(name)
                .append(folder.Valid() ? " opened" : " not opened")
                .append(", listing: ")
                .append(listing.error.value_or("no error"))
                .append(", f: ")
                .append(found.state == FileLookup::State::Readable ? std::to_string(found.size)
                                                                   : "not found")
                .append("\n");
        }
        return s;
    });
    EXPECT_EQ(seen, "enter opened, listing: Permission denied, f: 3\n"
                    "shut opened, listing: Permission denied, f: not found\n");
}

// A sub-folder is never reached through a symbolic link, and the system's
// words say that what stands there is no folder.
TEST(OpenSubfolder, ALinkIsNoFolder) {
    TempTree tree;
    tree.MakeFolder("real");
    MIRVEX_SKIP_WITHOUT(SymbolicLinks);
    ASSERT_TRUE(test::MakeSymbolicLink("real", tree.Path("link")));
    const FolderHandle parent = OpenNamedFolder(tree.Root());
    const FolderHandle link = OpenSubfolder(parent, "link");
    EXPECT_FALSE(link.Valid());
    EXPECT_EQ(link.Error(), "Not a directory");
    EXPECT_TRUE(OpenSubfolder(parent, "real").Valid());
}

} // namespace
} // namespace mirvex::platform
