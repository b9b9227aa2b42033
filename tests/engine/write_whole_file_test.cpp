/*
 * Checks that WriteWholeFile either puts the whole new content in place or reports which stage
 * failed and leaves the old file as it was. Each test works in a TempTree of its own, and listing
 * the folder afterwards catches a stray file left beside the target. Checks that need permission
 * bits or a file size limit are skipped where the system has none.
 */
#include "file_system.h"
#include "path_shortcuts.h"
#include "temp_tree.h"
#include "test_system.h"

#include <gtest/gtest.h>

namespace mirvex {
namespace {

using platform::WriteOutcome;
using test::ListNames;
using test::ReadFile;
using test::TempTree;
using test::WriteWholeFile;

TEST(WriteWholeFile, CreatesOrReplacesKeepingTheModeOfAnExistingFile) {
    TempTree tree;
    EXPECT_TRUE(WriteWholeFile(tree.Path("new"), "first").Written());
    EXPECT_EQ(ReadFile(tree.Path("new")), "first");
    if (test::Can(test::Need::PermissionBits)) {
        ASSERT_TRUE(test::SetPermissionBits(tree.Path("new"), 0640));
    }
    EXPECT_TRUE(WriteWholeFile(tree.Path("new"), "second, longer").Written());
    EXPECT_EQ(ReadFile(tree.Path("new")), "second, longer");
    EXPECT_EQ(ListNames(tree.Root()), "new");
    // The skip stands this late so that the content checks above still run on systems without
    // permission bits.
    MIRVEX_SKIP_WITHOUT(PermissionBits);
    EXPECT_EQ(test::PermissionBits(tree.Path("new")), 0640u);
}

TEST(WriteWholeFile, WhereNoFileCanBeMadeNothingIsWritten) {
    TempTree tree;
    tree.MakeFolder("folder");
    EXPECT_EQ(WriteWholeFile(tree.Path("missing/file"), "x").failure,
              WriteOutcome::Failure::NotCreated);
    EXPECT_EQ(WriteWholeFile(tree.Path("folder"), "x").failure, WriteOutcome::Failure::NotCreated);
    EXPECT_EQ(ListNames(tree.Root()), "folder");
    EXPECT_EQ(ListNames(tree.Path("folder")), "");
}

TEST(WriteWholeFile, AReadOnlyFileIsNotReplacedEvenByRoot) {
    TempTree tree;
    MIRVEX_SKIP_WITHOUT(PermissionBits);
    const auto path = tree.Write("log", "old");
    ASSERT_TRUE(test::SetPermissionBits(path, 0444));
    // Root may open a 0444 file for writing, so the refusal has to come from the mode itself, not
    // from a failed open.
    EXPECT_EQ(WriteWholeFile(path, "new").failure, WriteOutcome::Failure::NotCreated);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(ListNames(tree.Root()), "log");
}

TEST(WriteWholeFile, ContentThatDoesNotGoInWholeLeavesTheOldFile) {
    TempTree tree;
    tree.Write("log", "old");
    MIRVEX_SKIP_WITHOUT(FileSizeLimit);
    WriteOutcome outcome;
    {
        // With 4096 bytes against a limit of 1024 the file can be created but not filled, hence
        // NotWritten below rather than NotCreated.
        const test::FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.Set());
        outcome = WriteWholeFile(tree.Path("log"), std::string(4096, 'x'));
    }

    EXPECT_EQ(outcome.failure, WriteOutcome::Failure::NotWritten);
    EXPECT_EQ(ReadFile(tree.Path("log")), "old");
    EXPECT_EQ(ListNames(tree.Root()), "log");
}

// Out of descriptors, a whole file is either written or refused in the
// system's words for that, and the file stays as it was.
TEST(WriteWholeFile, OutOfDescriptorsSaysSo) {
    TempTree tree;
    const std::string path = tree.Write("f", "old");
    bool written = false;
    // One more descriptor each round makes the write fail at a later step, until it succeeds and
    // ends the loop. If it needed two, rounds 0 and 1 would be refused and round 2 would write.
    for (int spare = 0; spare < 8 && !written; ++spare) {
        SCOPED_TRACE("descriptors to spare: " + std::to_string(spare));
        WriteOutcome outcome;
        if (!test::WithSpareDescriptors(spare, [&] { outcome = WriteWholeFile(path, "new"); }))
            GTEST_SKIP() << "the system sets no limit on open files";
        written = outcome.Written();
        if (!written) {
            EXPECT_EQ(outcome.detail, test::OutOfDescriptorsText());
            EXPECT_EQ(ReadFile(path), "old");
            EXPECT_EQ(ListNames(tree.Root()), "f");
        }
    }
    // Without this, eight refusals in a row would pass.
    EXPECT_TRUE(written);
    EXPECT_EQ(ReadFile(path), "new");
}

} // namespace
} // namespace mirvex
