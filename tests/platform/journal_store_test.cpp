// The journal files (journal_store.h): created under names of their own,
// appended to and read back, locked while held, listed, and removed; and
// trusted only while they are the user's own.

#include "contract_fixture.h"
#include "journal_opening.h"
#include "journal_store.h"
#include "system_setup.h"

#include <filesystem>
#include <memory>

namespace mirvex::contract {
namespace {

using namespace platform;
using Result = JournalFile::Result;

using test::Taken;

std::unique_ptr<JournalFile> Create(const std::string& name, Result& result) {
    std::string detail;
    return Taken(platform::JournalFile::Create(name), result, detail);
}

std::unique_ptr<JournalFile> Open(const std::string& name, Result& result) {
    std::string detail;
    return Taken(platform::JournalFile::Open(name), result, detail);
}

std::string JoinedNames() {
    std::string joined;
    for (const std::string& name : JournalNames())
        joined.append(joined.empty() ? "" : " ").append(name);
    return joined;
}

using Journals = ContractTest;

TEST_F(Journals, AreCreatedAppendedToAndReadBack) {
    EXPECT_FALSE(JournalFolderOwnership().has_value()); // made with the first journal
    Result result{};
    std::string detail;
    auto journal = Taken(platform::JournalFile::Create("run-1"), result, detail);
    ASSERT_TRUE(journal) << detail;
    EXPECT_EQ(result, Result::Opened);
    EXPECT_EQ(JournalFolderOwnership(), Ownership::Own);
    EXPECT_EQ(journal->ReadAll(), "");
    ASSERT_TRUE(journal->Append("first entry\n").has_value());
    ASSERT_TRUE(journal->Append("second entry\n").has_value());
    EXPECT_EQ(journal->ReadAll(), "first entry\nsecond entry\n");
    journal.reset();

    auto again = Open("run-1", result);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ReadAll(), "first entry\nsecond entry\n");
    ASSERT_TRUE(again->Append("third entry\n").has_value());
    EXPECT_EQ(again->ReadAll(), "first entry\nsecond entry\nthird entry\n");
}

TEST_F(Journals, ANameTakenIsSaidSoAndTheJournalStaysAsItWas) {
    Result result{};
    std::string detail;
    {
        auto first = Create("run-1", result);
        ASSERT_TRUE(first);
        ASSERT_TRUE(first->Append("entry\n").has_value());
    }
    auto second = Taken(platform::JournalFile::Create("run-1"), result, detail);
    EXPECT_FALSE(second);
    EXPECT_EQ(result, Result::NameTaken);
    EXPECT_EQ(detail, AlreadyThereText());
    const auto first = Open("run-1", result);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ReadAll(), "entry\n");
}

TEST_F(Journals, AMissingOneIsSaidSo) {
    Result result{};
    EXPECT_FALSE(Open("run-1", result));
    EXPECT_EQ(result, Result::Missing);
    ASSERT_TRUE(Create("run-2", result));
    EXPECT_FALSE(Open("run-1", result));
    EXPECT_EQ(result, Result::Missing);
}

// Held by one, a journal is neither opened nor removed by another, until
// the first lets it go.
TEST_F(Journals, AreLockedWhileHeld) {
    Result result{};
    auto held = Create("run-1", result);
    ASSERT_TRUE(held);
    EXPECT_FALSE(Open("run-1", result));
    EXPECT_EQ(result, Result::Busy);
    RemoveJournal("run-1");
    EXPECT_EQ(JoinedNames(), "run-1");
    held.reset();

    auto reopened = Open("run-1", result);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(result, Result::Opened);
    EXPECT_FALSE(Open("run-1", result));
    EXPECT_EQ(result, Result::Busy);
}

// Every journal, and nothing else of the folder, in byte order: capitals
// first, digits by byte rather than by number. No two names differ in case
// alone, which some systems (Windows) take for one name.
TEST_F(Journals, AreListedInByteOrder) {
    EXPECT_EQ(JoinedNames(), ""); // no folder yet
    Result result{};
    for (const char* name : {"b", "a-2", "C", "a-10", "\xe6\x96\x87"})
        ASSERT_TRUE(Create(name, result)) << name;
    std::filesystem::create_directory(JournalFolder() + "/a folder");
    EXPECT_EQ(JoinedNames(), "C a-10 a-2 b \xe6\x96\x87");
}

TEST_F(Journals, AreRemovedByTheirHolderOrWhenFree) {
    Result result{};
    auto held = Create("run-1", result);
    ASSERT_TRUE(held);
    ASSERT_TRUE(Create("run-2", result));
    held->Remove();
    held.reset();
    EXPECT_EQ(JoinedNames(), "run-2");
    RemoveJournal("run-2");
    EXPECT_EQ(JoinedNames(), "");
    EXPECT_FALSE(Open("run-2", result));
    EXPECT_EQ(result, Result::Missing);
}

// A journal, or the folder of journals, that others may write in, or that
// belongs to another user, could have been planted: it is not opened.
struct TrustCase {
    const char* name;
    bool (*spoil)(const std::string& path); // false: the system cannot
    bool folder;                            // the folder rather than the journal
    Result result;
    std::optional<Ownership> folderOwnership;
};

void PrintTo(const TrustCase& row, std::ostream* out) {
    *out << row.name;
}

class UntrustedJournals : public ContractTest, public ::testing::WithParamInterface<TrustCase> {};

TEST_P(UntrustedJournals, AreNotOpened) {
    const TrustCase& row = GetParam();
    Result result{};
    {
        auto journal = Create("run-1", result);
        ASSERT_TRUE(journal);
        std::string detail;
        ASSERT_TRUE(journal->Append("entry\n").has_value());
    }
    if (!row.spoil(row.folder ? JournalFolder() : JournalFolder() + "/run-1"))
        GTEST_SKIP() << "the system cannot set up " << row.name;
    EXPECT_FALSE(Open("run-1", result));
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(JournalFolderOwnership(), row.folderOwnership);
    if (row.folder) {
        EXPECT_FALSE(Create("run-2", result));
        EXPECT_EQ(result, row.result);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UntrustedJournals,
    ::testing::Values(TrustCase{"JournalOpenToOthers",
                                [](const std::string& path) {
                                    LetOthersWrite(path);
                                    return true;
                                },
                                false, Result::OpenToOthers, Ownership::Own},
                      TrustCase{"FolderOpenToOthers",
                                [](const std::string& path) {
                                    LetOthersWrite(path);
                                    return true;
                                },
                                true, Result::OpenToOthers, Ownership::OpenToOthers},
                      TrustCase{"JournalOfAnotherUser", &GiveToAnotherUser, false, Result::NotOwned,
                                Ownership::Own},
                      TrustCase{"FolderOfAnotherUser", &GiveToAnotherUser, true, Result::NotOwned,
                                Ownership::NotOwned}),
    [](const ::testing::TestParamInfo<TrustCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace mirvex::contract
