/*
 * Tries reading a file's size and copying a file's content on real files in a temporary folder. A
 * test builds a small tree, makes the call, and then reads back what is on disk: bytes, last-write
 * time, permission bits and, above all, the names in the folder, since a forgotten temporary file
 * would show up there. Failures are run from a table whose rows prepare a tree each, and the state
 * before the copy is compared with the state after it. Changes made by others during a copy are
 * staged with a second thread or with a callback. Where the system lacks something a test needs,
 * the test is skipped.
 */
#include "file_facts.h"
#include "first_read_hold.h"
#include "ordinary_user.h"
#include "path_shortcuts.h"
#include "temp_tree.h"
#include "test_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <thread>

namespace mirvex {
namespace {

namespace fs = std::filesystem;
using test::CopyFileContent;
using test::Exists;
using test::FileDateOf;
using test::FileSizeOf;
using test::LastWriteNs;
using test::ListNames;
using test::ReadFile;
using test::TempTree;

TEST(FileSizeOf, RegularFilesOnly) {
    TempTree tree;
    // The size 0 belongs to an empty file that opened, and -1 to anything that is not a readable
    // regular file; callers can tell the two apart only by this.
    EXPECT_EQ(FileSizeOf(tree.Write("ten", "0123456789")), 10);
    EXPECT_EQ(FileSizeOf(tree.Write("empty", "")), 0);
    EXPECT_EQ(FileSizeOf(tree.Path("missing")), -1);
    EXPECT_EQ(FileSizeOf(tree.MakeFolder("folder")), -1);
    MIRVEX_SKIP_WITHOUT(Fifos);
    // Nobody writes to this FIFO, so an ordinary blocking open for reading would wait forever and
    // hang the test.
    ASSERT_TRUE(test::MakeFifo(tree.Path("fifo")));
    EXPECT_EQ(FileSizeOf(tree.Path("fifo")), -1); // and it must not block
    // A symbolic link is never followed: it does not open, whatever it names.
    MIRVEX_SKIP_WITHOUT(SymbolicLinks);
    // The target is relative to the link's own folder, so it names the ten-byte file above;
    // following the link would give 10, not -1.
    ASSERT_TRUE(test::MakeSymbolicLink("ten", tree.Path("link")));
    EXPECT_EQ(FileSizeOf(tree.Path("link")), -1);
}

TEST(FileSizeOf, ReportsSizesBeyond32Bits) {
    TempTree tree;
    const std::string path = tree.Write("big", "");
    // 3 << 30 is 3221225472, above the 2147483647 that a signed 32-bit number holds. The shift is
    // done in 64 bits for the same reason.
    const std::int64_t threeGiB = std::int64_t{3} << 30;
    fs::resize_file(path, threeGiB); // sparse: costs no disk space
    EXPECT_EQ(FileSizeOf(path), threeGiB);
}

TEST(CopyFileContent, CreatesAMissingDestinationWithTheSourcesBytesTimeAndMode) {
    TempTree tree;
    const auto source =
        tree.Write("src", "content", test::UtcSeconds(2014, 5, 3, 9, 5, 9), 123456789);
    // The bits must be set before the copy, which takes them from the source.
    if (test::Can(test::Need::PermissionBits)) {
        ASSERT_TRUE(test::SetPermissionBits(source, 0640));
    }
    const auto destination = tree.Path("dst");

    const CopyOutcome outcome = CopyFileContent(destination, source);
    EXPECT_TRUE(outcome.TookPlace()) << outcome.detail;
    EXPECT_EQ(ReadFile(destination), "content");
    // The source's time has an odd second and a part below the second, so a copy that kept only
    // whole or even seconds fails here. The date compared next is rounded and would not notice.
    EXPECT_EQ(LastWriteNs(destination), LastWriteNs(source)); // full precision
    EXPECT_EQ(FileDateOf(destination), FileDateOf(source));
    EXPECT_EQ(ListNames(tree.Root()), "dst src"); // no temporary file left
    MIRVEX_SKIP_WITHOUT(PermissionBits);
    // Holds under a umask that clears none of these bits, such as 022; a new file takes the
    // source's bits less the umask.
    EXPECT_EQ(test::PermissionBits(destination), 0640u);
}

TEST(CopyFileContent, ReplacesAnExistingDestinationKeepingItsMode) {
    TempTree tree;
    const auto source = tree.Write("src", "new", test::UtcSeconds(2020, 1, 1));
    // Longer than the new content, so bytes left over from the old file would show at the end.
    const auto destination = tree.Write("dst", "old content, longer");
    if (test::Can(test::Need::PermissionBits)) {
        // The bits differ from those a new file usually gets, so the check at the end can tell
        // keeping the destination's mode from making a fresh one.
        ASSERT_TRUE(test::SetPermissionBits(destination, 0600));
    }

    EXPECT_TRUE(CopyFileContent(destination, source).TookPlace());
    EXPECT_EQ(ReadFile(destination), "new");
    EXPECT_EQ(LastWriteNs(destination), LastWriteNs(source));
    MIRVEX_SKIP_WITHOUT(PermissionBits);
    EXPECT_EQ(test::PermissionBits(destination), 0600u);
}

TEST(CopyFileContent, EmptySourceGivesAnEmptyDestinationWithItsDate) {
    TempTree tree;
    const auto source = tree.Write("src", "", test::UtcSeconds(2001, 2, 3));
    const auto destination = tree.Write("dst", "something");
    // With no bytes to write, a copy that acts only on data would leave "something" in place; the
    // destination must still be emptied and dated.
    EXPECT_TRUE(CopyFileContent(destination, source).TookPlace());
    EXPECT_EQ(FileSizeOf(destination), 0);
    EXPECT_EQ(LastWriteNs(destination), LastWriteNs(source));
}

TEST(CopyFileContent, NewFilesTakeTheSourcesModeLessTheUmask) {
    MIRVEX_SKIP_WITHOUT(PermissionBits);
    TempTree tree;
    const auto source = tree.Write("src", "x");
    ASSERT_TRUE(test::SetPermissionBits(source, 0666));
    // The umask belongs to the whole process, so it is changed only around the copy and put back
    // before the checks. Left at 077 it would strip the bits of files made later. Here 0666 less
    // 077 leaves 0600.
    const unsigned saved = test::SetUmask(077);
    const CopyOutcome outcome = CopyFileContent(tree.Path("dst"), source);
    test::SetUmask(saved);
    EXPECT_TRUE(outcome.TookPlace()) << outcome.detail;
    EXPECT_EQ(test::PermissionBits(tree.Path("dst")), 0600u);
}

// Holes stay holes: a sparse source gives a sparse copy, byte for byte.
TEST(CopyFileContent, KeepsTheHolesOfASparseFile) {
    MIRVEX_SKIP_WITHOUT(SparseCopies);
    TempTree tree;
    const auto source = tree.Write("src", "");
    const std::int64_t size = std::int64_t{1} << 30;
    {
        // Opening for both reading and writing keeps the existing file and does not create one, so
        // it has to be written first. The block closes the stream, which puts the bytes on disk
        // before the file is resized and copied.
        std::fstream out(source, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(out.write("head", 4));
        ASSERT_TRUE(out.seekp(size / 2).write("middle", 6)); // beyond the end: a hole
    }
    // The last data ends just past 512 MiB, so the copy must set the length of 1 GiB itself;
    // copying the data alone would leave it short.
    fs::resize_file(source, static_cast<std::uintmax_t>(size)); // ends in a hole
    const auto destination = tree.Write("dst", "old");
    const CopyOutcome outcome = CopyFileContent(destination, source);
    ASSERT_TRUE(outcome.TookPlace()) << outcome.detail;
    EXPECT_EQ(fs::file_size(destination), static_cast<std::uintmax_t>(size));
    // The ten bytes of data need only a few blocks, and 4 MiB leaves room for how a file system
    // rounds them up. Zeros written in place of the holes would take the full 1 GiB.
    EXPECT_LT(test::BytesOnDisk(destination), 4 << 20); // far less than the 1 GiB it spans
    const auto bytesAt = [&](std::int64_t offset, std::size_t count) {
        // Reads the copy afresh at each call. A read that comes up short gives "(unread)", so it
        // cannot pass for the zeros expected from a hole.
        std::ifstream in(destination, std::ios::binary);
        std::string bytes(count, 'x');
        in.seekg(offset).read(bytes.data(), static_cast<std::streamsize>(count));
        return in ? bytes : "(unread)";
    };
    EXPECT_EQ(bytesAt(0, 4), "head");
    EXPECT_EQ(bytesAt(size / 2, 6), "middle");
    // The six bytes just before "middle" lie in the first hole and must read as zeros.
    EXPECT_EQ(bytesAt(size / 2 - 6, 6), std::string(6, '\0'));
}

TEST(CopyFileContent, OntoAHardLinkOfItsSourceLeavesTheFileAlone) {
    TempTree tree;
    const auto source = tree.Write("src", "content", test::UtcSeconds(2010, 1, 1));
    ASSERT_TRUE(test::MakeHardLink(source, tree.Path("twin")));
    const test::FileNumber before = test::FileNumberOf(source);
    // If both lookups gave 0, the comparison below would hold without proving anything.
    ASSERT_NE(before.number, 0u);
    EXPECT_TRUE(CopyFileContent(tree.Path("twin"), source).TookPlace());
    const test::FileNumber after = test::FileNumberOf(tree.Path("twin"));
    // Putting a new file in the twin's place would give that name another number and bring the
    // link count down to 1. The copy counts as done although nothing had to be moved.
    EXPECT_EQ(after.number, before.number);
    EXPECT_EQ(after.links, 2u);
    EXPECT_EQ(ListNames(tree.Root()), "src twin");
}

TEST(CopyFileContent, ADestinationWithTheLongestNameIsCopied) {
    TempTree tree;
    // 255 bytes is the longest name common file systems take, so a temporary name made by adding
    // to the destination's name would be refused.
    const std::string name(255, 'n');
    const auto source = tree.Write("src", "x");
    const CopyOutcome outcome = CopyFileContent(tree.Path(name), source);
    EXPECT_TRUE(outcome.TookPlace()) << outcome.detail;
    EXPECT_EQ(ReadFile(tree.Path(name)), "x");
    EXPECT_EQ(ListNames(tree.Root()), name + " src");
}

TEST(CopyFileContent, OntoItselfLeavesTheFileAsItWas) {
    TempTree tree;
    const auto file = tree.Write("same", "content", test::UtcSeconds(2010, 1, 1));
    const auto before = LastWriteNs(file);
    // Emptying the destination before reading would destroy the only copy of the content, as both
    // paths name one file.
    EXPECT_TRUE(CopyFileContent(file, file).TookPlace());
    EXPECT_EQ(ReadFile(file), "content");
    EXPECT_EQ(LastWriteNs(file), before);
    EXPECT_EQ(ListNames(tree.Root()), "same");
}

// Each failure leaves the destination exactly as it was and no temporary
// file behind, and says why.
struct FailureCase {
    const char* name;
    // Prepares the tree; returns {destination, source}.
    std::pair<std::string, std::string> (*prepare)(const TempTree&);
    CopyFailure failure;
    // Copies as an ordinary user, on files that belong to somebody else.
    bool asOrdinaryUser = false;
    // Decides where the old file goes, and with it which step of the copy fails first.
    ReplacedFiles replaced = ReplacedFiles::Trash;
};

// Preparing a row must not fail unseen.
void Check(bool done, const char* what) {
    // The prepare functions return a value, where googletest's ASSERT macros cannot be used, so a
    // failed step is thrown.
    if (!done)
        throw std::runtime_error(std::string("cannot prepare the tree: ") + what);
}

std::pair<std::string, std::string> MissingSource(const TempTree& t) {
    // The date lies years back, so a destination written again would show a new time even if its
    // bytes were the same.
    return {t.Write("dst", "keep me", 1000000000), t.Path("missing")};
}
std::pair<std::string, std::string> FolderSource(const TempTree& t) {
    return {t.Write("dst", "keep me", 1000000000), t.MakeFolder("folder")};
}
std::pair<std::string, std::string> FifoSource(const TempTree& t) {
    test::Require(test::Need::Fifos);
    Check(test::MakeFifo(t.Path("fifo")), "mkfifo");
    return {t.Write("dst", "keep me", 1000000000), t.Path("fifo")};
}
std::pair<std::string, std::string> FolderDestination(const TempTree& t) {
    // Writing a file below dst makes dst itself a folder, and one that is not empty.
    t.Write("dst/inside", "keep me", 1000000000);
    return {t.Path("dst"), t.Write("src", "new")};
}
std::pair<std::string, std::string> ReadOnlyDestination(const TempTree& t) {
    const auto destination = t.Write("dst", "keep me", 1000000000);
    test::Require(test::Need::PermissionBits);
    // The bits are set last, as the file must be written first. A rename asks only for write
    // permission on the folder and would replace this file, so the copy has to look at the file's
    // own bits.
    Check(test::SetPermissionBits(destination, 0444), "chmod");
    return {destination, t.Write("src", "new")};
}
std::pair<std::string, std::string> DestinationInMissingFolder(const TempTree& t) {
    // The folder must not be made on the way: the names in the root are compared afterwards, and
    // "nowhere" would be a new one.
    return {t.Path("nowhere/dst"), t.Write("src", "new")};
}
std::pair<std::string, std::string> DestinationBelowAFile(const TempTree& t) {
    t.Write("file", "keep me", 1000000000);
    // The folder part of the destination is a regular file, so nothing can be created below it.
    return {t.Path("file/dst"), t.Write("src", "new")};
}
std::pair<std::string, std::string> DanglingLinkDestination(const TempTree& t) {
    test::Require(test::Need::SymbolicLinks);
    // Writing through this link would create "nowhere" in the root, which the comparison of names
    // would show.
    Check(test::MakeSymbolicLink("nowhere", t.Path("dst")), "symlink");
    return {t.Path("dst"), t.Write("src", "new")};
}
// A link is never written through, nor read through.
std::pair<std::string, std::string> LinkDestination(const TempTree& t) {
    t.Write("victim", "keep me", 1000000000);
    test::Require(test::Need::SymbolicLinks);
    Check(test::MakeSymbolicLink("victim", t.Path("dst")), "symlink");
    return {t.Path("dst"), t.Write("src", "new")};
}
std::pair<std::string, std::string> LinkSource(const TempTree& t) {
    // Following the link would put "secret" into dst, whose bytes are checked to be unchanged.
    t.Write("secret", "secret");
    test::Require(test::Need::SymbolicLinks);
    Check(test::MakeSymbolicLink("secret", t.Path("src")), "symlink");
    return {t.Write("dst", "keep me", 1000000000), t.Path("src")};
}
// Everybody may write the superuser's file, but in a shared folder (sticky,
// as /tmp is) only its owner may replace it: the copy is written, and then
// cannot take the file's place.
std::pair<std::string, std::string> SomebodyElsesFileInASharedFolder(const TempTree& t) {
    // The ordinary user must be able to pass through the root to reach the shared folder inside
    // it.
    Check(test::SetPermissionBits(t.Root(), 0755), "chmod");
    const std::string shared = t.MakeFolder("shared");
    Check(test::SetPermissionBits(shared, 01777), "chmod");
    const auto destination = t.Write("shared/dst", "keep me", 1000000000);
    // With write permission for everybody the file is not refused as read-only, so the copy gets
    // as far as replacing it.
    Check(test::SetPermissionBits(destination, 0666), "chmod");
    return {destination, t.Write("src", "new")};
}

class CopyFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CopyFailures, LeaveTheDestinationUntouched) {
    const FailureCase& c = GetParam();
    if (c.asOrdinaryUser && !test::IsSuperuser())
        GTEST_SKIP() << "only the superuser can give an ordinary user somebody else's file";
    TempTree tree;
    std::pair<std::string, std::string> prepared;
    try {
        prepared = c.prepare(tree);
    } catch (const test::Unavailable& unavailable) {
        GTEST_SKIP() << unavailable.why;
    }
    const std::string& destination = prepared.first;
    const std::string& source = prepared.second;
    // Everything up to and including the last separator. For nowhere/dst it is a folder that does
    // not exist, and it must give the same listing before and after.
    const std::string folder = destination.substr(0, destination.rfind(test::Separator()) + 1);
    // The state is taken before the copy runs; a missing destination is covered too, since each
    // helper's answer is only compared with its own earlier one.
    const bool existed = Exists(destination);
    const std::string bytes = ReadFile(destination);
    const auto date = LastWriteNs(destination);
    const std::string names = ListNames(tree.Root());
    const std::string namesBeside = ListNames(folder);

    const auto copy = [&] {
        // The outcome is packed into one string, the failure's number, a space and the detail, so
        // that both ways of running the copy give the same type. The check below cuts at the first
        // space, which ends the number.
        const CopyOutcome outcome = CopyFileContent(destination, source, c.replaced);
        return std::to_string(static_cast<int>(outcome.failure)) + " " + outcome.detail;
    };
    const std::string outcome = c.asOrdinaryUser ? test::AsOrdinaryUser(copy) : copy();
    EXPECT_EQ(outcome.substr(0, outcome.find(' ')), std::to_string(static_cast<int>(c.failure)))
        << outcome;
    EXPECT_EQ(Exists(destination), existed);
    EXPECT_EQ(ReadFile(destination), bytes);
    EXPECT_EQ(LastWriteNs(destination), date);
    EXPECT_EQ(ListNames(tree.Root()), names);
    EXPECT_EQ(ListNames(folder), namesBeside);
    // Only the row whose destination is a link to this file has a victim; the other trees have
    // none to check.
    if (Exists(tree.Path("victim"))) {
        EXPECT_EQ(ReadFile(tree.Path("victim")), "keep me");
    }
}

// Rows that leave out the last two fields run as the current user and keep the replaced file. The
// two shared-folder rows use the same tree: deleting fails at the replacement, keeping fails
// already when the old file is to go to the trash.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyFailures,
    ::testing::Values(
        FailureCase{"MissingSource", MissingSource, CopyFailure::SourceNotOpened},
        FailureCase{"FolderSource", FolderSource, CopyFailure::SourceNotOpened},
        FailureCase{"FifoSource", FifoSource, CopyFailure::SourceNotOpened},
        FailureCase{"FolderDestination", FolderDestination, CopyFailure::DestinationNotAFile},
        // Refused even when the copy runs as root.
        FailureCase{"ReadOnlyDestination", ReadOnlyDestination, CopyFailure::DestinationReadOnly},
        FailureCase{"DestinationInMissingFolder", DestinationInMissingFolder,
                    CopyFailure::DestinationNotCreated},
        FailureCase{"DestinationBelowAFile", DestinationBelowAFile,
                    CopyFailure::DestinationNotCreated},
        FailureCase{"DanglingLinkDestination", DanglingLinkDestination,
                    CopyFailure::DestinationNotAFile},
        FailureCase{"LinkDestination", LinkDestination, CopyFailure::DestinationNotAFile},
        FailureCase{"LinkSource", LinkSource, CopyFailure::SourceNotOpened},
        // A rename that fails leaves no temporary file; kept, the file is
        // not ours to move to the trash either.
        FailureCase{"SomebodyElsesFileInASharedFolder", SomebodyElsesFileInASharedFolder,
                    CopyFailure::ReplaceFailed, true, ReplacedFiles::Delete},
        FailureCase{"SomebodyElsesFileInASharedFolderKept", SomebodyElsesFileInASharedFolder,
                    CopyFailure::NotTrashed, true}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return row.param.name; });

// The destination changed by someone else while the copy reads its source
// (held at its first read): a file put in its place, or its removal. The
// copy does not take the name over, whether it keeps what it replaces or
// deletes it, and leaves what stands there now as it is.
struct ChangedMeanwhileCase {
    const char* name;
    ReplacedFiles replaced;
    bool removed; // otherwise another file is put in its place
};

// googletest finds this function by the type of its argument and prints the row's name; otherwise
// it would print the struct's raw bytes.
void PrintTo(const ChangedMeanwhileCase& row, std::ostream* out) {
    *out << row.name;
}

class DestinationChangedMeanwhile : public ::testing::TestWithParam<ChangedMeanwhileCase> {};

TEST_P(DestinationChangedMeanwhile, IsNotTakenOver) {
    const ChangedMeanwhileCase& c = GetParam();
    TempTree tree;
    const auto source = tree.Write("src", std::string(1 << 20, 'n'));
    const auto destination = tree.Write("dst", "old", 1000000000);
    // The hold must be in place before the thread starts, or the copy could get past its first
    // read unheld.
    test::FirstReadHold hold(source);
    if (!hold.Armed())
        GTEST_SKIP() << hold.WhyNot();
    CopyOutcome outcome;
    // The copy runs in its own thread because it stops inside a read, while this thread changes
    // the destination.
    std::thread copy([&] {
        outcome = CopyFileContent(destination, source, c.replaced);
        hold.Done();
    });
    const bool held = hold.WhileHeld([&] {
        if (c.removed) {
            fs::remove(destination);
        } else {
            // Written under another name and then renamed, so that a different file takes the name
            // in one step. Writing to dst directly would only change the content of the file
            // already there.
            const std::string theirs = tree.Write("theirs", "their file");
            fs::rename(theirs, destination);
        }
    });
    // Joining comes before any check: an ASSERT that returned early would destroy a running thread
    // and end the program. It also makes outcome, written by the other thread, readable here.
    copy.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(outcome.failure, CopyFailure::ReplaceFailed) << outcome.detail;
    if (c.removed) {
        // Putting the copy there would bring back a file that somebody has just removed.
        EXPECT_FALSE(Exists(destination));
        EXPECT_EQ(ListNames(tree.Root()), "src");
    } else {
        EXPECT_EQ(ReadFile(destination), "their file");
        EXPECT_EQ(ListNames(tree.Root()), "dst src");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DestinationChangedMeanwhile,
    ::testing::Values(ChangedMeanwhileCase{"ReplacedWhileDeleting", ReplacedFiles::Delete, false},
                      ChangedMeanwhileCase{"ReplacedWhileKeeping", ReplacedFiles::Trash, false},
                      ChangedMeanwhileCase{"RemovedWhileDeleting", ReplacedFiles::Delete, true}),
    [](const ::testing::TestParamInfo<ChangedMeanwhileCase>& row) { return row.param.name; });

// A file that appears where none was, as the copy is about to put its own
// there, was never compared: it is not replaced.
TEST(CopyFileContent, AFileThatAppearsWhereNoneWasIsNotReplaced) {
    TempTree tree;
    const NamedFile to(tree.Path("dst")), from(tree.Write("src", "new"));
    // The callback runs once the copy has found no destination but before it puts its own file
    // there. It makes the file at that moment and answers with success, so the copy goes on and
    // must notice by itself that the name is taken; a plain rename would overwrite it.
    const CopyOutcome outcome =
        CopyFileContent(to.Ref(), from.Ref(), ReplacedFiles::Trash,
                        [&](const platform::PlannedCopy& planned) -> platform::Noted {
                            EXPECT_FALSE(planned.replacing);
                            tree.Write("dst", "their file");
                            return platform::Success{};
                        });
    EXPECT_EQ(outcome.failure, CopyFailure::ReplaceFailed) << outcome.detail;
    EXPECT_EQ(ReadFile(tree.Path("dst")), "their file");
    EXPECT_EQ(ListNames(tree.Root()), "dst src");
}

// A write that fails part-way, as on a full disk: the file size limit makes
// the kernel refuse the bytes beyond it.
TEST(CopyFileContent, AWriteThatFailsPartWayLeavesTheDestinationAsItWas) {
    TempTree tree;
    const auto source = tree.Write("src", std::string(256 * 1024, 'n'));
    const auto destination = tree.Write("dst", "old", 1000000000);

    // Both files are written before the limit is set, as the source of 256 KiB is itself larger
    // than the 64 KiB allowed.
    MIRVEX_SKIP_WITHOUT(FileSizeLimit);
    CopyOutcome outcome;
    {
        const test::FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.Set());
        outcome = CopyFileContent(destination, source);
    }

    EXPECT_EQ(outcome.failure, CopyFailure::WriteFailed);
    EXPECT_FALSE(outcome.detail.empty());
    EXPECT_EQ(ReadFile(destination), "old");
    // The time given in seconds, here in nanoseconds: 10^9 * 10^9 = 10^18, which fits in 64 bits
    // but not in an int, hence the LL.
    EXPECT_EQ(LastWriteNs(destination), 1000000000LL * 1000000000LL);
    EXPECT_EQ(ListNames(tree.Root()), "dst src");
}

TEST(CopyFileContent, StreamsAFileLargerThanItsBuffer) {
    TempTree tree;
    std::string content;
    // Running numbers ("0,1,2,...") fill a little over 3 MiB without a repeating block, so a piece
    // that is lost, doubled or out of order changes the content.
    for (int i = 0; content.size() < (3u << 20) + 17; ++i)
        content += std::to_string(i) + ",";
    const auto source = tree.Write("src", content);
    EXPECT_TRUE(CopyFileContent(tree.Path("dst"), source).TookPlace());
    EXPECT_EQ(ReadFile(tree.Path("dst")), content);
}

// Between two file systems the kernel may refuse to copy by itself; the copy
// then moves the bytes through its own buffer.
TEST(CopyFileContent, CopiesAcrossFileSystems) {
    TempTree tree;
    if (!test::OnDifferentFileSystems("/dev/shm", tree.Root()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const TempTree other("/dev/shm");
    // Two MiB and 5 bytes, so the last read does not fill a block.
    const std::string content((2u << 20) + 5, 'x');
    const std::string source = other.Write("src", content);

    const CopyOutcome outcome = CopyFileContent(tree.Path("dst"), source);
    EXPECT_TRUE(outcome.TookPlace()) << outcome.detail;
    EXPECT_EQ(ReadFile(tree.Path("dst")), content);
    EXPECT_EQ(LastWriteNs(tree.Path("dst")), LastWriteNs(source));
}

} // namespace
} // namespace mirvex
