// The user's trash: records a file manager can restore from, the choice of
// trash by file system, the link that keeps a replaced file's name standing,
// and giving a reservation back.

#include "file_facts.h"
#include "file_system.h"
#include "held_folder.h"
#include "ordinary_user.h"
#include "path_shortcuts.h"
#include "private_user_folders.h"
#include "temp_tree.h"
#include "test_mounts.h"
#include "test_system.h"
#include "trash.h"
#include "trash_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace mirvex::platform {
namespace {

using test::CopyFileContent;
using test::Exists;
using test::LastWriteNs;
using test::ListNames;
using test::MoveToTrash;
using test::ReadFile;
using test::TempTree;

struct EncodingCase {
    const char* path;
    const char* encoded;
};

class PathEncoding : public ::testing::TestWithParam<EncodingCase> {};

// A byte outside letters, digits, "-", ".", "_", "~" and "/" becomes "%" and two upper-case hex
// digits. The rule works on bytes, not characters: a space (0x20) gives %20, and the three UTF-8
// bytes of 数 give %E6%95%B0.
TEST_P(PathEncoding, EscapesAllButUnreservedBytesAndSlashes) {
    EXPECT_EQ(PercentEncodedPath(GetParam().path), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathEncoding,
    ::testing::Values(EncodingCase{"/home/u/Az09-._~", "/home/u/Az09-._~"},
                      EncodingCase{"/home/u/a b.txt", "/home/u/a%20b.txt"},
                      EncodingCase{"/x/100%", "/x/100%25"},
                      EncodingCase{"/x/#?&=+;:@!'()*,$",
                                   "/x/%23%3F%26%3D%2B%3B%3A%40%21%27%28%29%2A%2C%24"},
                      EncodingCase{"/数据/文件", "/%E6%95%B0%E6%8D%AE/%E6%96%87%E4%BB%B6"},
                      EncodingCase{"/x/caf\xe9\xff", "/x/caf%E9%FF"}, // not UTF-8
                      EncodingCase{"/x/a\nb\tc\x7f", "/x/a%0Ab%09c%7F"},
                      EncodingCase{"sub/f", "sub/f"})); // relative, in a top folder's trash

// The date fields are padded to two digits, so month 3 and hour 7 appear as 03 and 07, and the
// path goes through the same encoding as above.
TEST(TrashInfoText, HasTheThreeLinesOfATrashRecord) {
    EXPECT_EQ(TrashInfoText("/home/u/a b", RecordTime{2024, 3, 5, 7, 8, 9}),
              "[Trash Info]\nPath=/home/u/a%20b\nDeletionDate=2024-03-05T07:08:09\n");
}

// The text of a record, as a file manager parses it.
struct Record {
    std::string path; // decoded
    std::string date; // as written
    // Stays false, with path and date empty, when the head, the date line or the final newline is
    // missing.
    bool wellFormed = false;
};

Record ReadRecord(const std::string& file) {
    const std::string text = ReadFile(file);
    Record record;
    const std::string head = "[Trash Info]\nPath=";
    // A newline inside a path is written as %0A, so in an encoded record the first match is the
    // real date line.
    const auto dateAt = text.find("\nDeletionDate=");
    // The head is tested first, so an empty text returns before back(), which needs at least one
    // character.
    if (text.rfind(head, 0) != 0 || dateAt == std::string::npos || text.back() != '\n')
        return record;
    const std::string encoded = text.substr(head.size(), dateAt - head.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // Two characters must follow the percent sign. In "a%20", i is 1 and i + 2 is 3, below the
        // size of 4, so an escape at the very end is still decoded; a shorter tail is copied as it
        // stands.
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            record.path.push_back(
                static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16)));
            // Passes the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            record.path.push_back(encoded[i]);
        }
    }
    // 14 is the length of "\nDeletionDate=", and 15 adds the final newline. With a date of 19
    // characters the text ends at dateAt + 34, and 34 - 15 leaves those 19.
    record.date = text.substr(dateAt + 14, text.size() - dateAt - 15);
    record.wellFormed = true;
    return record;
}

std::string LocalDate(std::time_t when) {
    const std::tm local = test::LocalTime(when);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Resolves symbolic links, because the trash reports and records resolved paths. The path must
// exist: one that cannot be resolved gives an empty string, not an exception.
std::string RealPath(const std::string& path) {
    std::error_code unresolved;
    return std::filesystem::canonical(path, unresolved).string();
}

// The number identifies a file only within one file system, so compare it only for paths on the
// same one.
std::uint64_t InodeOf(const std::string& path) {
    return test::FileNumberOf(path).number;
}

// Each test has a trash of its own, on the same file system as its tree.
class HomeTrash : public ::testing::Test {
protected:
    test::PrivateUserFolders user;
    TempTree tree;
    // Files() and Info() end in a slash so that names can be appended directly; they only build
    // the path and do not create the folder.
    std::string Files() const { return user.Trash() + "/files/"; }
    std::string Info() const { return user.Trash() + "/info/"; }
};

// Follows the old file through a copy made over it: the new content takes its name, while the old
// file goes to the trash with its own time and permission bits, beside a record of where it came
// from.
TEST_F(HomeTrash, ACopyKeepsTheFileItReplacesWithARecord) {
    const std::string f = tree.Write("dir/f.txt", "old content", 1000000000, 123);
    test::SetPermissionBits(f, 0640);
    const std::string source = tree.Write("new", "new", 1100000000, 456);
    // The record holds whole seconds and the second may turn during the copy, so the clock is read
    // on both sides and either date is accepted below.
    const std::time_t before = std::time(nullptr);
    const CopyOutcome outcome = CopyFileContent(f, source, ReplacedFiles::Trash);
    const std::time_t after = std::time(nullptr);

    ASSERT_TRUE(outcome.TookPlace()) << outcome.detail;
    EXPECT_EQ(outcome.change, CopyOutcome::Change::Replaced);
    EXPECT_EQ(ReadFile(f), "new");
    EXPECT_EQ(ListNames(tree.Path("dir")), "f.txt"); // no temporary file left
    EXPECT_EQ(outcome.written.size, 3);
    EXPECT_EQ(outcome.written.lastWriteSeconds, 1100000000);
    // The file system may store times in coarser steps, so the expected nanoseconds are rounded
    // down to one: with a step of 100, 456 becomes 400.
    EXPECT_EQ(outcome.written.lastWriteNanoseconds, 456 - 456 % test::LastWriteStepNs());
    EXPECT_EQ(outcome.kept.text, test::SystemPath(RealPath(user.Trash()) + "/files/f.txt"));
    EXPECT_EQ(ReadFile(outcome.kept.text), "old content");
    EXPECT_EQ(LastWriteNs(outcome.kept.text),
              1000000000LL * 1000000000 + 123 - 123 % test::LastWriteStepNs());
    if (test::Can(test::Need::PermissionBits)) {
        EXPECT_EQ(test::PermissionBits(outcome.kept.text), 0640u);
    }

    const Record record = ReadRecord(Info() + "f.txt.trashinfo");
    ASSERT_TRUE(record.wellFormed) << ReadFile(Info() + "f.txt.trashinfo");
    // The copy has put a new file under the old name, so the path can still be resolved here.
    EXPECT_EQ(record.path, RealPath(f));
    EXPECT_TRUE(record.date == LocalDate(before) || record.date == LocalDate(after)) << record.date;
    if (test::Can(test::Need::PermissionBits)) {
        EXPECT_EQ(test::PermissionBits(user.Trash()), 0700u);
    }
}

// With ReplacedFiles::Delete the old file is not kept, and with ReplacedFiles::Trash a target that
// did not exist leaves nothing to keep. In both cases kept.text is empty and the trash folder is
// not even created.
TEST_F(HomeTrash, ACopyThatDeletesOrCreatesPutsNothingInTheTrash) {
    const std::string source = tree.Write("src", "new");
    const std::string f = tree.Write("f", "old");
    const CopyOutcome replaced = CopyFileContent(f, source, ReplacedFiles::Delete);
    EXPECT_EQ(replaced.change, CopyOutcome::Change::Replaced);
    EXPECT_EQ(replaced.kept.text, "");
    const CopyOutcome created = CopyFileContent(tree.Path("g"), source, ReplacedFiles::Trash);
    EXPECT_EQ(created.change, CopyOutcome::Change::Created);
    EXPECT_EQ(created.kept.text, "");
    EXPECT_EQ(ReadFile(f), "new");
    EXPECT_EQ(ReadFile(tree.Path("g")), "new");
    EXPECT_FALSE(Exists(user.Trash()));
}

// The trash found for one file serves the next ones; one removed between
// two copies (emptied by deleting it whole) is made again.
TEST_F(HomeTrash, ATrashRemovedBetweenTwoCopiesIsMadeAgain) {
    const std::string source = tree.Write("src", "new");
    const std::string first = tree.Write("first", "1");
    const std::string second = tree.Write("second", "2");
    ASSERT_TRUE(CopyFileContent(first, source, ReplacedFiles::Trash).TookPlace());
    // This takes the record of "first" away too, so only that of "second" may be listed at the
    // end.
    std::filesystem::remove_all(user.Trash());
    const CopyOutcome outcome = CopyFileContent(second, source, ReplacedFiles::Trash);
    ASSERT_TRUE(outcome.TookPlace()) << outcome.detail;
    EXPECT_EQ(ReadFile(Files() + "second"), "2");
    EXPECT_EQ(ListNames(Info()), "second.trashinfo");
}

// Keep adds a second hard link in the trash, so both names lead to one inode and the file does not
// vanish from its folder in the meantime.
TEST_F(HomeTrash, KeepLinksSoTheFileStaysUnderItsOwnName) {
    const std::string f = tree.Write("f", "x");
    const FolderHandle folder = OpenNamedFolder(tree.Root());
    // The constructor makes the reservation, so its success is checked before Keep is called.
    TrashPlace place(folder, "f");
    ASSERT_TRUE(place.Reserved()) << place.Reservation().detail;
    TrashPlace::Kept how{};
    ASSERT_TRUE(place.Keep(&how).Done());
    EXPECT_EQ(how, TrashPlace::Kept::AsLink);
    EXPECT_EQ(InodeOf(f), InodeOf(place.TrashedPath()));
    // Ends the reservation for good. Without it the destructor would give the place back and take
    // the link out of the trash again.
    place.Confirm();
    EXPECT_EQ(ReadFile(f), "x");
}

// The second "f" comes from another folder and becomes "f.2". File and record change their names
// together, so that each record can still be matched to its file.
TEST_F(HomeTrash, NamesAlreadyInTheTrashAreNotReused) {
    const std::string first = tree.Write("a/f", "1");
    const std::string second = tree.Write("b/f", "2");
    std::string at1, at2;
    ASSERT_TRUE(MoveToTrash(OpenNamedFolder(tree.Path("a")), "f", at1).Done());
    ASSERT_TRUE(MoveToTrash(OpenNamedFolder(tree.Path("b")), "f", at2).Done());
    EXPECT_EQ(ListNames(Files()), "f f.2");
    // The names are listed in byte order, where "2" comes before "t".
    EXPECT_EQ(ListNames(Info()), "f.2.trashinfo f.trashinfo");
    EXPECT_EQ(ReadFile(at1), "1");
    EXPECT_EQ(ReadFile(at2), "2");
    // The record keeps the original name "f", not "f.2", so a restore finds the right place. The
    // folder is resolved and the name added afterwards, since the file itself is no longer there
    // to resolve.
    EXPECT_EQ(ReadRecord(Info() + "f.2.trashinfo").path,
              test::SystemPath(RealPath(tree.Path("b")) + "/f"));
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
}

// A name left half-used in the trash (a file without its record, or a
// record without its file, as a file manager or a crash may leave them) is
// not taken either, and what stands there is left as it is.
struct OrphanCase {
    const char* name;
    const char* orphan; // below the trash folder
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OrphanCase; failures then show the row's name instead of its raw bytes.
void PrintTo(const OrphanCase& row, std::ostream* out) {
    *out << row.name;
}

// HomeTrash already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class OrphanInTheTrash : public HomeTrash, public ::testing::WithParamInterface<OrphanCase> {};

TEST_P(OrphanInTheTrash, KeepsItsNameAndThePlaceIsTheNext) {
    const std::string orphan = user.Trash() + "/" + GetParam().orphan;
    // Nothing has gone to the trash yet, so its folders do not exist, and an ofstream would not
    // create them for the orphan.
    std::filesystem::create_directories(Files());
    std::filesystem::create_directories(Info());
    std::ofstream(orphan) << "orphan";
    tree.Write("f", "new");
    std::string at;
    ASSERT_TRUE(MoveToTrash(OpenNamedFolder(tree.Root()), "f", at).Done());
    EXPECT_EQ(at, test::SystemPath(RealPath(user.Trash()) + "/files/f.2"));
    EXPECT_EQ(ReadFile(at), "new");
    EXPECT_EQ(ReadRecord(Info() + "f.2.trashinfo").path,
              test::SystemPath(RealPath(tree.Root()) + "/f"));
    EXPECT_EQ(ReadFile(orphan), "orphan");
}

INSTANTIATE_TEST_SUITE_P(Table, OrphanInTheTrash,
                         ::testing::Values(OrphanCase{"FileWithoutItsRecord", "files/f"},
                                           OrphanCase{"RecordWithoutItsFile", "info/f.trashinfo"}),
                         [](const ::testing::TestParamInfo<OrphanCase>& row) {
                             // This becomes part of the test's name, so the row names must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(row.param.name);
                         });

TEST_F(HomeTrash, ANameThatIsNotUtf8KeepsItsBytes) {
    MIRVEX_SKIP_WITHOUT(AnyNameBytes);
    // The bytes 0xE9 and 0xFF do not form valid UTF-8 here. The file in the trash keeps them raw,
    // while its record must write them as %E9 and %FF.
    const std::string name = "caf\xe9 \xff.txt";
    const std::string f = tree.Write(name, "bytes");
    std::string at;
    ASSERT_TRUE(MoveToTrash(OpenNamedFolder(tree.Root()), name, at).Done());
    EXPECT_EQ(ReadFile(Files() + name), "bytes");
    const std::string text = ReadFile(Info() + name + ".trashinfo");
    // The raw text is checked as well, because ReadRecord copies unescaped bytes unchanged and
    // would not notice a missing escape.
    EXPECT_NE(text.find("/caf%E9%20%FF.txt\n"), std::string::npos) << text;
    EXPECT_EQ(ReadRecord(Info() + name + ".trashinfo").path,
              test::SystemPath(RealPath(tree.Root()) + "/") + name);
}

TEST_F(HomeTrash, ALongNameIsCutBetweenCharactersToFitTheRecordsName) {
    // The sizes below assume a limit counted in bytes. Where a wide character changes the longest
    // possible name, that does not hold and the test is skipped.
    if (test::LongestWideName("数", 'x') != test::LongestName('x'))
        GTEST_SKIP() << "names are counted in UTF-16 units here, not in bytes: 85 Chinese "
                        "characters are not the longest name";
    std::string name;
    while (name.size() + 3 <= 255)
        name += "数"; // 3 bytes each: 85 characters, 255 bytes
    const std::string f = tree.Write(name, "long");
    std::string at;
    ASSERT_TRUE(MoveToTrash(OpenNamedFolder(tree.Root()), name, at).Done());
    const std::string kept = at.substr(at.rfind('/') + 1);
    // The record's name adds the 10 bytes of ".trashinfo", which leaves at most 245 of 255 bytes
    // for the name. Whole characters of 3 bytes fill at most 243 of those, which is 81 characters.
    EXPECT_LE(kept.size() + 10, 255u);
    EXPECT_EQ(kept.size() % 3, 0u); // whole characters only
    // The shortened name must be the beginning of the original one.
    EXPECT_EQ(name.rfind(kept, 0), 0u);
    EXPECT_EQ(ReadFile(at), "long");
    // Only the name in the trash is cut; the record holds all 255 bytes, so a restore can bring
    // the full name back.
    EXPECT_EQ(ReadRecord(Info() + kept + ".trashinfo").path,
              test::SystemPath(RealPath(tree.Root()) + "/") + name);
}

// How far a place has come before it is given back. StageName uses the values as indexes, so the
// order must match its table.
enum class Stage { Reserved, Linked, Moved };

class GiveBack : public HomeTrash, public ::testing::WithParamInterface<Stage> {};

// Giving back must end the same way from each stage: the file under its own name with its old
// time, and neither a file nor a record left in the trash.
TEST_P(GiveBack, LeavesTheFileAsItWasAndTheTrashEmpty) {
    const std::string f = tree.Write("f", "content", 1500000000);
    const FolderHandle folder = OpenNamedFolder(tree.Root());
    {
        // The inner block ends the place's life before the final checks, which look at what its
        // destructor has done.
        TrashPlace place(folder, "f");
        ASSERT_TRUE(place.Reserved());
        if (GetParam() == Stage::Linked) {
            ASSERT_TRUE(place.Keep().Done());
        }
        if (GetParam() == Stage::Moved) {
            ASSERT_TRUE(place.MoveIn().Done());
            EXPECT_FALSE(Exists(f));
        }
        // The record is written with the reservation, before any file arrives, so it is there in
        // all three stages.
        EXPECT_EQ(ListNames(Info()), "f.trashinfo");
        // The destructor still runs after this call, so it must cope with a place that has already
        // been given back.
        if (GetParam() == Stage::Reserved)
            place.GiveBack();
        // otherwise the place gives itself back as it ends
    }
    EXPECT_EQ(ReadFile(f), "content");
    EXPECT_EQ(LastWriteNs(f), 1500000000LL * 1000000000);
    EXPECT_EQ(ListNames(Files()), "");
    EXPECT_EQ(ListNames(Info()), "");
}

std::string StageName(const ::testing::TestParamInfo<Stage>& stage) {
    // In the order of Stage, as the value is the index; a new stage needs its name added here, or
    // the index runs past the end.
    static const char* const kNames[] = {"Reserved", "Linked", "Moved"};
    return kNames[static_cast<int>(stage.param)];
}

INSTANTIATE_TEST_SUITE_P(Stages, GiveBack,
                         ::testing::Values(Stage::Reserved, Stage::Linked, Stage::Moved),
                         StageName);

// GiveBack may remove the link only while the file's own name still leads to the same file. Here a
// rename has put another file under that name, so removing the link would delete the old content;
// link and record both stay.
TEST_F(HomeTrash, GivingBackALinkWhoseNameWasReplacedKeepsItInTheTrash) {
    const std::string f = tree.Write("f", "old");
    tree.Write("g", "new");
    const FolderHandle folder = OpenNamedFolder(tree.Root());
    TrashPlace place(folder, "f");
    ASSERT_TRUE(place.Keep().Done());
    ASSERT_NO_THROW(std::filesystem::rename(tree.Path("g"), f));
    place.GiveBack(); // the link is now all that is left of the old file
    EXPECT_EQ(ReadFile(place.TrashedPath()), "old");
    EXPECT_EQ(ListNames(Info()), "f.trashinfo");
}

// InspectKept reads the facts of the file in the trash, and RestoreKept takes them together with
// its path. The last argument says whether a file standing under the name may be replaced.
TEST_F(HomeTrash, TakeBackRestoresTheFileAndRemovesItsRecord) {
    const std::string f = tree.Write("f", "kept", 1400000000);
    const FolderHandle folder = OpenNamedFolder(tree.Root());
    std::string at;
    ASSERT_TRUE(MoveToTrash(folder, "f", at).Done());
    const auto kept = InspectKept({at});
    ASSERT_TRUE(kept.trust.Done());
    // Both restores below dereference this, so the test must stop here if it is empty.
    ASSERT_TRUE(kept.file);
    tree.Write("f", "in the way");
    EXPECT_FALSE(RestoreKept({at}, *kept.file, folder, "f", false).Done()); // the name is taken
    EXPECT_EQ(ReadFile(f), "in the way");
    // The same path and facts are used again, so the refused attempt must have left the file in
    // the trash untouched.
    ASSERT_TRUE(RestoreKept({at}, *kept.file, folder, "f", true).Done());
    EXPECT_EQ(ReadFile(f), "kept");
    EXPECT_EQ(LastWriteNs(f), 1400000000LL * 1000000000);
    EXPECT_EQ(ListNames(Files()), "");
    EXPECT_EQ(ListNames(Info()), "");
}

TEST_F(HomeTrash, TakeBackFollowsNoLinkToTheTrash) {
    const std::string f = tree.Write("f", "kept");
    const FolderHandle folder = OpenNamedFolder(tree.Root());
    std::string at;
    ASSERT_TRUE(MoveToTrash(folder, "f", at).Done());
    const auto kept = InspectKept({at});
    ASSERT_TRUE(kept.file);
    // The same trash, reached through a link.
    MIRVEX_SKIP_WITHOUT(SymbolicLinks);
    ASSERT_TRUE(test::MakeSymbolicLink(user.Trash(), tree.Path("link")));
    // This path leads to the very same file and the facts match it, so the link on the way is what
    // the refusal must rest on.
    EXPECT_FALSE(RestoreKept({tree.Path("link/files/f")}, *kept.file, folder, "f", false).Done());
    EXPECT_FALSE(Exists(f));
    EXPECT_EQ(ReadFile(at), "kept");
}

// Under protected links (the default on Linux) an ordinary user may not
// link another user's file that they cannot write: the file is moved in.
TEST_F(HomeTrash, WhereALinkIsRefusedTheFileIsMovedIn) {
    if (!test::IsSuperuser())
        GTEST_SKIP() << "needs the superuser, to act as another user";
    MIRVEX_SKIP_WITHOUT(ProtectedHardLinks);
    const std::string f = tree.Write("dir/f", "root's");
    test::SetPermissionBits(f, 0644);
    const unsigned nobody = test::kOrdinaryUser;
    // Owning the folders lets the ordinary user move the file out and create a trash, while the
    // file itself stays the superuser's: with mode 0644 they can read it but not write it, which
    // is the case where the link is refused.
    for (const std::string& path : {tree.Root(), tree.Path("dir"), user.Home()})
        ASSERT_TRUE(test::GiveToUser(path, nobody, nobody));
    // The outcome comes back as text and is checked outside, since ASSERT macros return without a
    // value and cannot stand in a function that returns a string.
    const std::string how = test::AsOrdinaryUser([&]() -> std::string {
        const FolderHandle folder = OpenNamedFolder(tree.Path("dir"));
        TrashPlace place(folder, "f");
        TrashPlace::Kept kept{};
        if (!place.Reserved() || !place.Keep(&kept).Done())
            return "not kept";
        // Without this the destructor would move the file back before the checks below.
        place.Confirm();
        return kept == TrashPlace::Kept::ByMove ? "moved in" : "linked";
    });
    EXPECT_EQ(how, "moved in");
    EXPECT_FALSE(Exists(f));
    EXPECT_EQ(ReadFile(Files() + "f"), "root's");
}

// A second file system: a tmpfs mounted inside the test's tree.
class OtherFileSystem : public HomeTrash {
protected:
    // Skipping in SetUp keeps the test body from running, so the tests can count on the mount and,
    // with it, on superuser rights.
    void SetUp() override {
        mount_ = std::make_unique<test::TmpfsMount>(tree.MakeFolder("mnt"));
        if (!mount_->Mounted())
            GTEST_SKIP() << mount_->WhyNot();
        top_ = RealPath(tree.Path("mnt"));
    }
    // A member of the derived fixture, so it is destroyed, and the tmpfs unmounted, before the
    // tree that holds its mount point.
    std::unique_ptr<test::TmpfsMount> mount_;
    std::string top_;
};

// Neither a hard link nor a rename can cross file systems, so the replaced file needs a trash on
// its own one, in the top folder of the mount. The record's path is relative to that folder,
// "sub/f", and so stays right if the file system is mounted elsewhere.
TEST_F(OtherFileSystem, TheTopFoldersOwnTrashTakesItWithARelativePath) {
    const std::string f = tree.Write("mnt/sub/f", "old");
    const CopyOutcome outcome = CopyFileContent(f, tree.Write("new", "new"), ReplacedFiles::Trash);
    ASSERT_TRUE(outcome.TookPlace()) << outcome.detail;
    const std::string trash = top_ + "/.Trash-" + std::to_string(test::UserId());
    EXPECT_EQ(outcome.kept.text, trash + "/files/f");
    EXPECT_EQ(ReadFile(outcome.kept.text), "old");
    EXPECT_EQ(ReadFile(f), "new");
    EXPECT_EQ(test::PermissionBits(trash), 0700u);
    EXPECT_EQ(ReadRecord(trash + "/info/f.trashinfo").path, "sub/f");
    EXPECT_FALSE(Exists(user.Trash())); // the home trash is on another file system
}

TEST_F(OtherFileSystem, ASharedTrashWithTheStickyBitIsUsed) {
    const std::string shared = tree.MakeFolder("mnt/.Trash");
    // The leading 1 is the sticky bit: everyone may add entries, but an ordinary user may not
    // remove or rename those of others. Within the shared folder the trash is a subfolder named
    // after the user's id.
    test::SetPermissionBits(shared, 01777);
    const std::string f = tree.Write("mnt/f", "old");
    std::string at;
    ASSERT_TRUE(MoveToTrash(OpenNamedFolder(tree.Path("mnt")), "f", at).Done());
    EXPECT_EQ(at, top_ + "/.Trash/" + std::to_string(test::UserId()) + "/files/f");
    EXPECT_EQ(ReadFile(at), "old");
}

TEST_F(OtherFileSystem, ASharedTrashWithoutTheStickyBitIsPassedOver) {
    // The mode 0777 gives the same access without the sticky bit. The trash then falls to the
    // user's own .Trash folder instead of being refused.
    test::SetPermissionBits(tree.MakeFolder("mnt/.Trash"), 0777);
    const std::string f = tree.Write("mnt/f", "old");
    std::string at;
    ASSERT_TRUE(MoveToTrash(OpenNamedFolder(tree.Path("mnt")), "f", at).Done());
    EXPECT_EQ(at, top_ + "/.Trash-" + std::to_string(test::UserId()) + "/files/f");
}

// What stands where the top folder's own trash would be, so that no trash
// can be made there.
enum class Blocker { File, LinkToFolder, OthersFolder };

class NoTrash : public OtherFileSystem, public ::testing::WithParamInterface<Blocker> {};

TEST_P(NoTrash, TheCopyIsRefusedAndTheFileIsLeftAsItWas) {
    const std::string own = tree.Path("mnt/.Trash-" + std::to_string(test::UserId()));
    switch (GetParam()) {
    case Blocker::File:
        tree.Write("mnt/.Trash-" + std::to_string(test::UserId()), "");
        break;
    case Blocker::LinkToFolder:
        // The link leads to an ordinary folder, so the refusal must come from its being a link;
        // the last check shows that nothing was written through it.
        ASSERT_TRUE(test::MakeSymbolicLink(tree.MakeFolder("mnt/elsewhere"), own));
        break;
    case Blocker::OthersFolder:
        test::MakeFolderWithBits(own, 0700);
        // These tests run as the superuser, whom the mode 0700 does not keep out, so the owner's
        // id is what must rule this folder out.
        ASSERT_TRUE(test::GiveToUser(own, test::UserId() + 1, 0));
        break;
    }
    const std::string f = tree.Write("mnt/f", "old", 1300000000);
    // Taken once the blocker and the file are in place, so that anything added or removed by the
    // attempts below shows up as a difference.
    const std::string names = ListNames(tree.Path("mnt"));
    {
        // The place is tried alone first, to see the reason NoTrash; the copy below reports the
        // same refusal as NotTrashed.
        TrashPlace place(OpenNamedFolder(tree.Path("mnt")), "f");
        EXPECT_FALSE(place.Reserved());
        EXPECT_EQ(place.Reservation().failure, TrashFailure::NoTrash);
    }
    const CopyOutcome outcome = CopyFileContent(f, tree.Write("new", "new"), ReplacedFiles::Trash);
    // A file that cannot be kept is not replaced: the copy fails instead of falling back to
    // deleting it.
    EXPECT_EQ(outcome.failure, CopyFailure::NotTrashed);
    EXPECT_EQ(ReadFile(f), "old");
    EXPECT_EQ(LastWriteNs(f), 1300000000LL * 1000000000);
    EXPECT_EQ(ListNames(tree.Path("mnt")), names); // no temporary file left either
    // The other two cases do not make this folder, and there the listing is expected to be empty
    // as well.
    EXPECT_EQ(ListNames(tree.Path("mnt/elsewhere")), "");
}

std::string BlockerName(const ::testing::TestParamInfo<Blocker>& blocker) {
    // In the order of Blocker, whose value is the index.
    static const char* const kNames[] = {"File", "LinkToFolder", "OthersFolder"};
    return kNames[static_cast<int>(blocker.param)];
}

INSTANTIATE_TEST_SUITE_P(Blockers, NoTrash,
                         ::testing::Values(Blocker::File, Blocker::LinkToFolder,
                                           Blocker::OthersFolder),
                         BlockerName);

// The user's own trash folder that others may read or write is closed to
// them, then used.
TEST_F(OtherFileSystem, AnOpenTrashOfTheUsersIsClosedFirst) {
    const std::string own = tree.Path("mnt/.Trash-" + std::to_string(test::UserId()));
    ASSERT_TRUE(test::MakeFolderWithBits(own, 0700));
    ASSERT_TRUE(test::SetPermissionBits(own, 0777));
    tree.Write("mnt/f", "old");
    std::string at;
    // Unlike the OthersFolder case, the folder belongs to the user, so its mode can be corrected
    // from 0777 to 0700 and the trash used, with no need to refuse the file.
    ASSERT_TRUE(MoveToTrash(OpenNamedFolder(tree.Path("mnt")), "f", at).Done());
    EXPECT_EQ(at, top_ + "/.Trash-" + std::to_string(test::UserId()) + "/files/f");
    EXPECT_EQ(test::PermissionBits(own), 0700u);
}

} // namespace
} // namespace mirvex::platform
