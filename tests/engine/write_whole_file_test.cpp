#include "file_system.h"
#include "path_shortcuts.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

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
    ASSERT_EQ(::chmod(tree.Path("new").c_str(), 0640), 0);
    EXPECT_TRUE(WriteWholeFile(tree.Path("new"), "second, longer").Written());
    EXPECT_EQ(ReadFile(tree.Path("new")), "second, longer");
    EXPECT_EQ(test::PermissionBits(tree.Path("new")), 0640u);
    EXPECT_EQ(ListNames(tree.Root()), "new");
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
    const auto path = tree.Write("log", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(WriteWholeFile(path, "new").failure, WriteOutcome::Failure::NotCreated);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(ListNames(tree.Root()), "log");
}

TEST(WriteWholeFile, ContentThatDoesNotGoInWholeLeavesTheOldFile) {
    TempTree tree;
    tree.Write("log", "old");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const WriteOutcome outcome = WriteWholeFile(tree.Path("log"), std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(outcome.failure, WriteOutcome::Failure::NotWritten);
    EXPECT_EQ(ReadFile(tree.Path("log")), "old");
    EXPECT_EQ(ListNames(tree.Root()), "log");
}

} // namespace
} // namespace mirvex
