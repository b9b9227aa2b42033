// The path rules (path_parts.h) on the roots of the system at hand: each
// table holds one system's paths and runs where its separator is the one
// added.

#include "path_chars.h"
#include "path_parts.h"

#include <gtest/gtest.h>

namespace mirvex::contract {
namespace {

using platform::IsRootFolder;
using platform::PathSeparator;

// A path split into its folder part and its name, and the folder's own
// path without the separators that close it.
struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* withoutClosing;
};

void ExpectSplits(std::initializer_list<SplitCase> cases) {
    for (const SplitCase& c : cases) {
        EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(NamePart(c.path), c.name) << c.path;
        EXPECT_EQ(WithoutClosingSeparators(c.path), c.withoutClosing) << c.path;
    }
}

// Whether `path` lies in `folder` (or is it).
struct InsideCase {
    const char* path;
    const char* folder;
    bool inside;
};

void ExpectInside(std::initializer_list<InsideCase> cases) {
    for (const InsideCase& c : cases)
        EXPECT_EQ(IsSameOrInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(PathRules, PosixRootIsTheOnlyRoot) {
    if (PathSeparator() != '/')
        GTEST_SKIP() << "paths of a system whose separator is '/'";
    ExpectSplits({
        {"/", "/", "", "/"},
        {"//", "//", "", "/"},
        {"/data//", "/data//", "", "/data"},
        {"C:x", "", "C:x", "C:x"}, // a colon is a name's byte
        {R"(\\server\share)", "", R"(\\server\share)", R"(\\server\share)"},
    });
    EXPECT_EQ(WithSystemSeparators(R"(/数据\x/y/)"), R"(/数据\x/y/)"); // '\' is a name's byte
    EXPECT_TRUE(IsRootFolder("/"));
    EXPECT_FALSE(IsRootFolder("//x"));
    EXPECT_EQ(JoinFullPath("/", "x"), "/x");
    ExpectInside({{"/x", "/", true},
                  {"/", "/", true},
                  {"/data/x", "/data", true},
                  {"/database", "/data", false},
                  {"/data", "/data/x", false}});
}

TEST(PathRules, WindowsDrivesSharesAndVerbatimPathsAreRoots) {
    if (PathSeparator() != '\\')
        GTEST_SKIP() << "paths of a system whose separator is '\\'";
    ExpectSplits({
        {R"(C:\data\a.txt)", R"(C:\data\)", "a.txt", R"(C:\data\a.txt)"},
        {"C:/data/a.txt", "C:/data/", "a.txt", "C:/data/a.txt"},
        {R"(C:\data/sub\\)", R"(C:\data/sub\\)", "", R"(C:\data/sub)"},
        {R"(C:\)", R"(C:\)", "", R"(C:\)"},
        {"c:/", "c:/", "", "c:/"},
        // A drive's current folder, and a name in it.
        {"C:", "C:", "", "C:"},
        {"C:a.txt", "C:", "a.txt", "C:a.txt"},
        {R"(\data\)", R"(\data\)", "", R"(\data)"},
        {R"(\)", R"(\)", "", R"(\)"},
        {R"(\\server\share\)", R"(\\server\share\)", "", R"(\\server\share\)"},
        {"//server/share/d/", "//server/share/d/", "", "//server/share/d"},
        // A share without its closing separator is a name on the server.
        {R"(\\server\share)", R"(\\server\)", "share", R"(\\server\share)"},
        {R"(\\?\C:\)", R"(\\?\C:\)", "", R"(\\?\C:\)"},
        {R"(\\?\C:\数据\文件)", R"(\\?\C:\数据\)", "文件", R"(\\?\C:\数据\文件)"},
        {R"(\\?\UNC\server\share\)", R"(\\?\UNC\server\share\)", "", R"(\\?\UNC\server\share\)"},
        {R"(\\?\unc\server\share\x\\)", R"(\\?\unc\server\share\x\\)", "",
         R"(\\?\unc\server\share\x)"},
        {R"(\\.\C:\x)", R"(\\.\C:\)", "x", R"(\\.\C:\x)"},
        {R"(a\b/c)", R"(a\b/)", "c", R"(a\b/c)"},
    });

    for (const char* root : {R"(C:\)", "z:/", R"(\\server\share\)", R"(\\?\C:\)",
                             R"(\\?\UNC\server\share\)", R"(\\?\Volume{0a}\)", R"(\\.\C:\)"})
        EXPECT_TRUE(IsRootFolder(root)) << root;
    for (const char* other :
         {"", "C:", R"(C:\x)", R"(\)", R"(\\server\share)", R"(\\server\)", R"(\\?\)", R"(\\?\C:)",
          R"(\\?\UNC\server\)", R"(\\?\UNC\server\share\x)", R"(1:\)"})
        EXPECT_FALSE(IsRootFolder(other)) << other;

    // One kind of separator throughout.
    EXPECT_EQ(WithSystemSeparators("Z:/文档/子文件夹\\照片/"), R"(Z:\文档\子文件夹\照片\)");
    EXPECT_EQ(WithSystemSeparators("//server/share/d/"), R"(\\server\share\d\)");
    EXPECT_EQ(JoinFullPath(R"(C:\)", "x"), R"(C:\x)");
    EXPECT_EQ(JoinFullPath(R"(C:\数据)", "文件"), R"(C:\数据\文件)");
    EXPECT_EQ(JoinFullPath(R"(\\?\UNC\server\share\)", "x"), R"(\\?\UNC\server\share\x)");
    EXPECT_EQ(SubfolderPath("C:", "x"), R"(C:x\)");

    ExpectInside({
        {R"(C:\x)", R"(C:\)", true},
        {R"(D:\x)", R"(C:\)", false}, // each drive is a root of its own
        {R"(C:\data\x)", R"(C:\data)", true},
        {R"(C:\database)", R"(C:\data)", false},
        {R"(\\?\C:\x)", R"(\\?\C:\)", true},
        {R"(\\?\UNC\server\share\x)", R"(\\?\UNC\server\share\)", true},
        {R"(\\?\UNC\server\shared\x)", R"(\\?\UNC\server\share)", false},
    });

    // What ends in a separator or is a drive alone means that folder,
    // whether or not it is there.
    EXPECT_EQ(FolderMeantBy("C:"), "C:");
    EXPECT_EQ(FolderMeantBy(R"(\\server\share\)"), R"(\\server\share\)");
}

// The folders a walk passes over at the top of a file system, known by
// their names as each system's desktop makes them.
TEST(TopFolders, TheSystemsTrashAndDataAreKnownByName) {
    using platform::KindOfTopFolder;
    using platform::TopFolderKind;
    struct Row {
        const char* name;
        TopFolderKind kind;
    };
    const std::vector<Row> rows =
        PathSeparator() == '/'
            ? std::vector<Row>{{".Trash", TopFolderKind::Trash},
                               {".Trash-1000", TopFolderKind::Trash},
                               {".Trash-", TopFolderKind::Ordinary},
                               {".Trash-1000x", TopFolderKind::Ordinary},
                               {".trash-1000", TopFolderKind::Ordinary},
                               {"$RECYCLE.BIN", TopFolderKind::Ordinary},
                               {"Trash", TopFolderKind::Ordinary}}
            : std::vector<Row>{{"$RECYCLE.BIN", TopFolderKind::Trash},
                               {"$Recycle.Bin", TopFolderKind::Trash},
                               {"System Volume Information", TopFolderKind::SystemData},
                               {".Mirvex-Trash-S-1-5-21-1-2-3-1001", TopFolderKind::Trash},
                               {".Mirvex-Trash-", TopFolderKind::Ordinary},
                               {".Trash-1000", TopFolderKind::Ordinary},
                               {"$RECYCLE.BIN.old", TopFolderKind::Ordinary}};
    for (const Row& row : rows)
        EXPECT_EQ(KindOfTopFolder(row.name), row.kind) << row.name;
}

} // namespace
} // namespace mirvex::contract
