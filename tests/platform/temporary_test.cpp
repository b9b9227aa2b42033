// The temporary files of copies (file_system.h): their names, and which of
// them a walk may clear away.

#include "contract_fixture.h"
#include "system_setup.h"

#include <fstream>
#include <set>

namespace mirvex::contract {
namespace {

using namespace platform;

constexpr char kMarker[] = ".mirvex-";
// sizeof counts the closing null of the array, so one is taken off to leave the 8 characters that
// stand in a name.
constexpr std::size_t kMarkerLength = sizeof kMarker - 1;
constexpr std::size_t kDigits = 16;

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Whether `text` is whole UTF-8 characters (an empty text is).
bool WholeUtf8(const std::string& text) {
    // Steps from lead byte to lead byte, so `at` is at the start of a character on each round; an
    // empty text never enters the loop and counts as whole.
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // A character cut at the end shows here: for a text ending in "\xe6\x96" the lead asks for
        // three bytes and only two are left.
        if (at + length > text.size())
            return false;
        for (std::size_t i = 1; i < length; ++i) {
            // Bytes after the lead have the form 10xxxxxx, so the top two bits are compared and
            // the six bits of content ignored.
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
                return false;
        }
        at += length;
    }
    return true;
}

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct NameCase {
    const char* name;
    std::string fileName;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name for the parameter,
// so it has to stay in the namespace of NameCase.
void PrintTo(const NameCase& row, std::ostream* out) {
    *out << row.name;
}

class NamesOfTemporaries : public ContractTest, public ::testing::WithParamInterface<NameCase> {};

// "." and the name (cut to fit, never inside a character), the marker and
// sixteen hexadecimal digits; a name a file can be made under, and known
// for a temporary name.
TEST_P(NamesOfTemporaries, AreTheNameMarkedAndCutToFit) {
    const std::string& name = GetParam().fileName;
    const std::string temporary = TemporaryNameFor(name);
    // Stops the test here because the positions below are unsigned subtractions, which would wrap
    // for a shorter name. More than 1 + 8 + 16 = 25 bytes also means that at least one byte of the
    // name was kept.
    ASSERT_GT(temporary.size(), 1 + kMarkerLength + kDigits);
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_EQ(temporary[0], '.');
    const std::size_t digitsAt = temporary.size() - kDigits;
    // For "a.txt" the temporary name has 1 + 5 + 8 + 16 = 30 bytes: the digits start at 14, the
    // marker at 6, and the 5 bytes from 1 on are the kept name.
    const std::string kept = temporary.substr(1, digitsAt - kMarkerLength - 1);
    EXPECT_EQ(temporary.substr(digitsAt - kMarkerLength, kMarkerLength), kMarker);
    for (std::size_t i = digitsAt; i < temporary.size(); ++i)
        EXPECT_TRUE(IsLowerHex(temporary[i])) << temporary;
    EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << "not the name's start: " << kept;
    EXPECT_TRUE(WholeUtf8(kept));
    // The frame takes 25 bytes, so names of up to 230 bytes must be kept whole. A longer one may
    // lose up to three bytes more than the limit asks, since a character of four bytes that does
    // not fit goes as a whole; hence at least 227.
    if (name.size() + 1 + kMarkerLength + kDigits <= 255)
        EXPECT_EQ(kept, name);
    else
        EXPECT_GE(kept.size(), 255 - 1 - kMarkerLength - kDigits - 3);
    EXPECT_TRUE(IsTemporaryName(temporary));

    // The unnamed stream closes at the end of this statement, so the file is complete before it is
    // looked up through the held folder.
    std::ofstream(tree.Path(temporary)) << "x";
    EXPECT_EQ(LookUpFile(Held(), temporary).state, FileLookup::State::Readable);
    // A fresh name each time, for two copies into one folder.
    std::set<std::string> names;
    // The set drops duplicates, so it reaches twenty only if no two names were the same.
    for (int i = 0; i < 20; ++i)
        names.insert(TemporaryNameFor(name));
    EXPECT_EQ(names.size(), 20u);
}

// With 230 bytes of room, the "a" before the two-byte characters puts the limit inside one: 1 + 2
// * 114 = 229 bytes fit and the next character would end at 231. Three-byte characters fill 228
// bytes and the next would end at 231.
INSTANTIATE_TEST_SUITE_P(
    Table, NamesOfTemporaries,
    ::testing::Values(NameCase{"Short", "a.txt"}, NameCase{"Chinese", "\xe6\x96\x87\xe4\xbb\xb6"},
                      NameCase{"Longest", std::string(255, 'x')},
                      // Cut where a two-byte character and a three-byte one would be split.
                      NameCase{"LongTwoByteCharacters", "a" + Repeated("\xc3\xa9", 127)},
                      NameCase{"LongThreeByteCharacters", Repeated("\xe6\x96\x87", 85)}),
    [](const ::testing::TestParamInfo<NameCase>& row) { return std::string(row.param.name); });

TEST(IsTemporaryName, OnlyTheMarkedNamesAre) {
    const std::string digits = "0123456789abcdef";
    const struct {
        std::string name;
        bool temporary;
    } rows[] = {
        {".a.txt.mirvex-" + digits, true},
        {".\xe6\x96\x87.mirvex-" + digits, true},
        {"a.txt.mirvex-" + digits, false},            // no leading "."
        {".a.txt.mirvex-" + digits.substr(1), false}, // fifteen digits
        {".a.txt.mirvex-" + digits + "0", false},     // seventeen
        {".a.txt.mirvex-0123456789abcdeg", false},    // not a digit
        {".a.txt.mirvex-0123456789ABCDEF", false},    // capitals are never written
        {".a.txt-mirvex-" + digits, false},           // no "." before the marker
        {".a.txt.mirvex-" + digits + ".txt", false},
        {"a.txt", false},
        {"", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsTemporaryName(row.name), row.temporary) << row.name;
}

using StaleTemporary = ContractTest;

// One whose writer is gone goes, to the trash; while a copy writes one, it
// stays.
TEST_F(StaleTemporary, IsClearedAwayUnlessACopyIsWritingIt) {
    // Written as a plain file that nothing holds open afterwards, which is how a killed copy would
    // leave it.
    const std::string stale = TemporaryNameFor("f");
    tree.Write(stale, "left behind by a copy that was killed");
    tree.Write("src", "new content");
    const FolderHandle folder = Held();
    EXPECT_EQ(ClearStaleTemporary(folder, stale), TemporaryFileState::Removed);
    EXPECT_EQ(LookUpFile(folder, stale).state, FileLookup::State::Missing);

    std::string whileCopying;
    std::string seenWhileCopying;
    const CopyOutcome outcome = CopyReplacing(
        folder, "dst", folder, "src", ReplacedFiles::Trash, [&](const PlannedCopy&) -> Noted {
            whileCopying = contract::TemporaryNames(folder);
            // A space means that more than one name was listed. Then no state is asked for,
            // `seenWhileCopying` stays empty and the check after the copy fails.
            if (!whileCopying.empty() && whileCopying.find(' ') == std::string::npos) {
                const TemporaryFileState state = ClearStaleTemporary(folder, whileCopying);
                seenWhileCopying = state == TemporaryFileState::InUse ? "in use" : "not in use";
            }
            // Lets the copy go on after the attempt to clear its file, so the checks below also
            // show that the attempt did it no harm.
            return Success{};
        });
    // Checked before the skip, so that a copy that failed is reported and not passed over as one
    // without a temporary name.
    ASSERT_TRUE(outcome.TookPlace()) << outcome.detail;
    if (whileCopying.empty())
        GTEST_SKIP() << "the copy wrote under no name of its own";
    EXPECT_EQ(seenWhileCopying, "in use") << whileCopying;
    EXPECT_EQ(test::ReadFile(tree.Path("dst")), "new content");
    EXPECT_EQ(contract::TemporaryNames(folder), "");
}

// Only a regular file under a temporary name, whose writer is gone, is
// cleared away, and only when the trash takes it.
struct KeptCase {
    const char* name;
    // Makes the entry under `temporary`; false when the system cannot.
    bool (*make)(const test::TempTree& tree, const test::PrivateUserFolders& user,
                 const std::string& temporary);
    // Rows that leave this out get a real temporary name, so that something other than the name
    // must keep the entry from being cleared.
    bool temporaryName = true;
};

void PrintTo(const KeptCase& row, std::ostream* out) {
    *out << row.name;
}

class NotClearedAway : public ContractTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(NotClearedAway, StaysAsItWas) {
    // Gives the "ALink" row an existing regular file to point to, so its link does not dangle.
    tree.Write("target", "x");
    const std::string name = GetParam().temporaryName ? TemporaryNameFor("f") : "f.mirvex";
    // The entry is made before the folder is held and described. On Windows MakeOtherEntry returns
    // false, so the "Other" row is skipped there.
    if (!GetParam().make(tree, user, name))
        GTEST_SKIP() << "the system cannot set up " << GetParam().name;
    const FolderHandle folder = Held();
    // Comparing the descriptions from before and after also covers the row with nothing there: the
    // call must not make an entry either.
    const std::string before = EntryText(folder, name);
    EXPECT_EQ(ClearStaleTemporary(folder, name), TemporaryFileState::NotRemoved);
    EXPECT_EQ(EntryText(folder, name), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotClearedAway,
    ::testing::Values(
        KeptCase{"NothingThere", [](const test::TempTree&, const test::PrivateUserFolders&,
                                    const std::string&) { return true; }},
        KeptCase{"AFileWithAnotherName",
                 [](const test::TempTree& tree, const test::PrivateUserFolders&,
                    const std::string& name) {
                     tree.Write(name, "the user's");
                     return true;
                 },
                 false},
        KeptCase{"AFolder",
                 [](const test::TempTree& tree, const test::PrivateUserFolders&,
                    const std::string& name) {
                     tree.MakeFolder(name);
                     return true;
                 }},
        KeptCase{"ALink",
                 [](const test::TempTree& tree, const test::PrivateUserFolders&,
                    const std::string& name) { return MakeLink("target", tree.Path(name)); }},
        KeptCase{"Other", [](const test::TempTree& tree, const test::PrivateUserFolders&,
                             const std::string& name) { return MakeOtherEntry(tree.Path(name)); }},
        KeptCase{"NoTrashTakesIt",
                 [](const test::TempTree& tree, const test::PrivateUserFolders& user,
                    const std::string& name) {
                     // Apart from the blocked trash this is the stale file that the test above
                     // sees removed, so only the missing trash can account for its staying.
                     BlockTrash(user);
                     tree.Write(name, "left behind");
                     return true;
                 }}),
    [](const ::testing::TestParamInfo<KeptCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace mirvex::contract
