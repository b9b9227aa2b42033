#include "copy_moment_hook.h"
#include "expected_log.h"
#include "file_facts.h"
#include "file_pair.h"
#include "ordinary_user.h"
#include "temp_tree.h"
#include "test_host.h"
#include "test_mounts.h"
#include "test_system.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace mirvex {
namespace {

using test::ReadFile;
using test::TempTree;
using test::TestHost;

constexpr auto kByDate = ComparisonMethod::ByDate;
constexpr auto kBySize = ComparisonMethod::BySize;
constexpr auto kOlderWins = SyncMethod::OlderOrSmallerWins;
constexpr auto kNewerWins = SyncMethod::NewerOrLargerWins;
constexpr auto kOnlyInto2 = SyncMethod::OnlyIntoPath2;

// The decision of which file is copied where.
struct DecisionCase {
    std::optional<SyncMethod> syncMethod;
    Verdict verdict;
    bool autoSync;
    CopyDirection copy;
    Pass pass = Pass::First; // in the second, file 1 lies on path 2's side
};

class Decision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decision, TheWinnerIsCopiedOverTheLoser) {
    const DecisionCase& c = GetParam();
    EXPECT_EQ(DecideCopy(c.verdict, c.syncMethod, c.autoSync, c.pass), c.copy);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Decision,
    ::testing::Values(
        // Older or smaller wins.
        DecisionCase{kOlderWins, Verdict::File1Greater, true, CopyDirection::File2OverFile1},
        DecisionCase{kOlderWins, Verdict::File1Less, true, CopyDirection::File1OverFile2},
        // Newer or larger wins.
        DecisionCase{kNewerWins, Verdict::File1Greater, true, CopyDirection::File1OverFile2},
        DecisionCase{kNewerWins, Verdict::File1Less, true, CopyDirection::File2OverFile1},
        // No copy: the same, synchronisation off, or no sync method.
        DecisionCase{kOlderWins, Verdict::Same, true, CopyDirection::None},
        DecisionCase{kNewerWins, Verdict::Same, true, CopyDirection::None},
        DecisionCase{kNewerWins, Verdict::File1Greater, false, CopyDirection::None},
        DecisionCase{kOlderWins, Verdict::File1Less, false, CopyDirection::None},
        DecisionCase{std::nullopt, Verdict::File1Greater, true, CopyDirection::None},
        DecisionCase{std::nullopt, Verdict::File1Less, true, CopyDirection::None},
        // The pass does not matter when both sides may be written.
        DecisionCase{kNewerWins, Verdict::File1Less, true, CopyDirection::File2OverFile1,
                     Pass::Second},
        DecisionCase{kOlderWins, Verdict::File1Less, true, CopyDirection::File1OverFile2,
                     Pass::Second},
        // Only into path 2: the newer or larger wins, and only a winner on
        // path 1's side is copied; one on path 2's side is held back.
        DecisionCase{kOnlyInto2, Verdict::File1Greater, true, CopyDirection::File1OverFile2},
        DecisionCase{kOnlyInto2, Verdict::File1Less, true, CopyDirection::HeldBack},
        DecisionCase{kOnlyInto2, Verdict::File1Greater, true, CopyDirection::HeldBack,
                     Pass::Second},
        DecisionCase{kOnlyInto2, Verdict::File1Less, true, CopyDirection::File2OverFile1,
                     Pass::Second},
        DecisionCase{kOnlyInto2, Verdict::Same, true, CopyDirection::None},
        DecisionCase{kOnlyInto2, Verdict::File1Less, false, CopyDirection::None, Pass::Second}));

TEST(CompareDates, AFileWithoutADateIsEarlierThanAnyDatedFile) {
    EXPECT_EQ(CompareDates(2.0, 1.0), Verdict::File1Greater);
    EXPECT_EQ(CompareDates(1.0, 2.0), Verdict::File1Less);
    EXPECT_EQ(CompareDates(1.5, 1.5), Verdict::Same);
    EXPECT_EQ(CompareDates(std::nullopt, -100000.0), Verdict::File1Less);
    EXPECT_EQ(CompareDates(-100000.0, std::nullopt), Verdict::File1Greater);
    EXPECT_EQ(CompareDates(std::nullopt, std::nullopt), Verdict::Same);
}

// Whole reports, on real files. Times: 2014-5-3 9:05:08 and 10:00:00 (UTC,
// which the tests use as local time).
const std::int64_t kEarly = test::UtcSeconds(2014, 5, 3, 9, 5, 8);
const std::int64_t kLate = test::UtcSeconds(2014, 5, 3, 10, 0, 0);
const std::int64_t kMidnight = test::UtcSeconds(2014, 5, 3);

class FilePairTest : public ::testing::Test {
protected:
    FilePairTest() {
        host.regional = test::PlainDateSettings();
        tree.MakeFolder("1");
        tree.MakeFolder("2");
    }

    std::string Compare(const std::string& path1, const std::string& path2) {
        host.log.text.clear();
        CompareFilePair(host, path1, path2);
        return host.log.text;
    }

    TempTree tree;
    TestHost host;
};

// One file of a pair: its content, or nullptr when it does not exist, and
// its last-write time when that matters.
struct Side {
    const char* content = nullptr;
    std::int64_t lastWrite = -1;
};

std::int64_t SizeOf(const char* content) {
    return content == nullptr ? -1 : static_cast<std::int64_t>(std::string(content).size());
}

// The pair 1/f and 2/f compared with the settings of the row: the report's
// lines after the names and sizes, what each file holds afterwards
// (nullptr: missing), and, when given, the verdict of the same pair
// compared again at once.
struct PairCase {
    const char* name;
    std::optional<ComparisonMethod> comparisonMethod;
    std::optional<SyncMethod> syncMethod;
    Side file1, file2;
    const char* verdict;
    const char* after1;
    const char* after2;
    const char* again = nullptr;
    bool autoSync = true;
    bool changesAllowed = true;
};

class FilePair : public FilePairTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(FilePair, ReportsTheVerdictAndCopiesTheWinner) {
    const PairCase& c = GetParam();
    host.comparisonMethod = c.comparisonMethod;
    host.syncMethod = c.syncMethod;
    host.autoSync = c.autoSync;
    host.changesAllowed = c.changesAllowed;
    const std::string a = tree.Path("1/f"), b = tree.Path("2/f");
    if (c.file1.content != nullptr)
        tree.Write("1/f", c.file1.content, c.file1.lastWrite);
    if (c.file2.content != nullptr)
        tree.Write("2/f", c.file2.content, c.file2.lastWrite);

    EXPECT_EQ(Compare(a, b),
              test::NameAndSizeLines(a, b, SizeOf(c.file1.content), SizeOf(c.file2.content)) +
                  c.verdict + "\n");
    EXPECT_EQ(test::Exists(a), c.after1 != nullptr);
    EXPECT_EQ(test::Exists(b), c.after2 != nullptr);
    if (c.after1 != nullptr) {
        EXPECT_EQ(ReadFile(a), c.after1);
    }
    if (c.after2 != nullptr) {
        EXPECT_EQ(ReadFile(b), c.after2);
    }
    const bool copied = std::string(c.verdict).find("文件同步完成！") != std::string::npos;
    EXPECT_EQ(host.copiesDone, copied ? 1 : 0);
    EXPECT_EQ(host.copiesFailed + host.stepsFailed, 0);
    EXPECT_EQ(host.pairsCompared, 1);

    if (c.again != nullptr) {
        EXPECT_EQ(Compare(a, b), test::NameAndSizeLines(a, b, SizeOf(c.after1), SizeOf(c.after2)) +
                                     c.again + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FilePair,
    ::testing::Values(
        // By size: the verdict stands on the line that says the sizes differ.
        PairCase{"BySizeTheLargerFile2Wins",
                 kBySize,
                 kNewerWins,
                 {"aaaaaaaaaa"},
                 {"bbbbbbbbbbbbbbbbbbbb"},
                 "两个文件大小不同！文件1的大小小于文件2的大小。\n文件同步完成！\n",
                 "bbbbbbbbbbbbbbbbbbbb",
                 "bbbbbbbbbbbbbbbbbbbb",
                 "文件1的与文件2的大小相同。\n"},
        PairCase{"BySizeTheSmallerFile2Wins",
                 kBySize,
                 kOlderWins,
                 {"aaaa"},
                 {"bb"},
                 "两个文件大小不同！文件1的大小大于文件2的大小。\n文件同步完成！\n",
                 "bb",
                 "bb"},
        PairCase{"BySizeEqualSizesWithOtherContentAreTheSame",
                 kBySize,
                 kNewerWins,
                 {"aaaa"},
                 {"bbbb"},
                 "文件1的与文件2的大小相同。\n",
                 "aaaa",
                 "bbbb"},
        // A missing file has the size -1: it loses to the larger file, and
        // compared again right after the copy there is nothing left to do.
        PairCase{"BySizeAMissingFile2IsCreated",
                 kBySize,
                 kNewerWins,
                 {"content"},
                 {},
                 "两个文件大小不同！文件1的大小大于文件2的大小。\n文件同步完成！\n",
                 "content",
                 "content",
                 "文件1的与文件2的大小相同。\n"},
        // A missing winner leaves nothing to copy: that is no failure.
        PairCase{"BySizeAMissingSmallerWinnerCopiesNothing",
                 kBySize,
                 kOlderWins,
                 {"content"},
                 {},
                 "两个文件大小不同！文件1的大小大于文件2的大小。\n文件未同步：源文件不存在\n",
                 "content",
                 nullptr},
        PairCase{"BySizeBothMissingAreTheSame",
                 kBySize,
                 kNewerWins,
                 {},
                 {},
                 "文件1的与文件2的大小相同。\n",
                 nullptr,
                 nullptr},
        // By date. The copy carries the date: compared again, the same time.
        PairCase{"ByDateTheOlderFile2Wins",
                 kByDate,
                 kOlderWins,
                 {"later", kLate},
                 {"early", kEarly},
                 "文件1日期时间：2014-5-3 10:00:00\n文件2日期时间：2014-5-3 9:05:08\n"
                 "文件1的时间迟于文件2的时间。\n文件同步完成！\n",
                 "early",
                 "early",
                 "文件1日期时间：2014-5-3 9:05:08\n文件2日期时间：2014-5-3 9:05:08\n"
                 "文件1的时间与文件2的时间相同\n"},
        PairCase{"ByDateTheNewerFile2Wins",
                 kByDate,
                 kNewerWins,
                 {"early", kEarly},
                 {"later!", kLate},
                 "文件1日期时间：2014-5-3 9:05:08\n文件2日期时间：2014-5-3 10:00:00\n"
                 "文件1的时间早于文件2的时间\n文件同步完成！\n",
                 "later!",
                 "later!"},
        PairCase{"ByDateWithinTwoSecondsIsTheSameAndMidnightShowsNoTime",
                 kByDate,
                 kNewerWins,
                 {"a", kMidnight},
                 {"bb", kMidnight + 1},
                 "文件1日期时间：2014-5-3\n文件2日期时间：2014-5-3\n"
                 "文件1的时间与文件2的时间相同\n",
                 "a",
                 "bb"},
        // A file without a date is unreadable, and earlier than any dated file.
        PairCase{"ByDateAFileWithoutADateIsEarlier",
                 kByDate,
                 kNewerWins,
                 {"dated", kEarly},
                 {},
                 "文件1日期时间：2014-5-3 9:05:08\n文件2日期时间：无法读取\n"
                 "文件1的时间迟于文件2的时间。\n文件同步完成！\n",
                 "dated",
                 "dated"},
        PairCase{"ByDateTwoFilesWithoutADateAreTheSame",
                 kByDate,
                 kNewerWins,
                 {},
                 {},
                 "文件1日期时间：无法读取\n文件2日期时间：无法读取\n"
                 "文件1的时间与文件2的时间相同\n",
                 nullptr,
                 nullptr},
        // Only into path 2: file 1 wins and is copied as usual; a winner on
        // path 2's side is held back, said in its own line, not a failure.
        PairCase{"OnlyIntoPath2TheLargerFile1IsCopied",
                 kBySize,
                 kOnlyInto2,
                 {"aa"},
                 {"b"},
                 "两个文件大小不同！文件1的大小大于文件2的大小。\n文件同步完成！\n",
                 "aa",
                 "aa"},
        PairCase{"OnlyIntoPath2TheLargerFile2IsHeldBack",
                 kBySize,
                 kOnlyInto2,
                 {"a"},
                 {"bb"},
                 "两个文件大小不同！文件1的大小小于文件2的大小。\n"
                 "文件未同步：路径2中的文件字节较多，只用路径1中的文件更新路径2\n",
                 "a",
                 "bb"},
        PairCase{"OnlyIntoPath2TheNewerFile2IsHeldBack",
                 kByDate,
                 kOnlyInto2,
                 {"early", kEarly},
                 {"later", kLate},
                 "文件1日期时间：2014-5-3 9:05:08\n文件2日期时间：2014-5-3 10:00:00\n"
                 "文件1的时间早于文件2的时间\n"
                 "文件未同步：路径2中的文件较新，只用路径1中的文件更新路径2\n",
                 "early",
                 "later"},
        PairCase{"OnlyIntoPath2AMissingFile1IsNotMade",
                 kBySize,
                 kOnlyInto2,
                 {},
                 {"b"},
                 "两个文件大小不同！文件1的大小小于文件2的大小。\n"
                 "文件未同步：路径2中的文件字节较多，只用路径1中的文件更新路径2\n",
                 nullptr,
                 "b"},
        // No copy: synchronisation off, a dry run, or no method.
        PairCase{"AutoSyncOffCopiesNothing",
                 kBySize,
                 kNewerWins,
                 {"a"},
                 {"bb"},
                 "两个文件大小不同！文件1的大小小于文件2的大小。\n",
                 "a",
                 "bb",
                 nullptr,
                 false},
        PairCase{"ADryRunReportsAsWithAutoSyncOff",
                 kBySize,
                 kNewerWins,
                 {"a"},
                 {},
                 "两个文件大小不同！文件1的大小大于文件2的大小。\n",
                 "a",
                 nullptr,
                 nullptr,
                 true,
                 false},
        PairCase{"AnUnknownComparisonMethodGivesNoVerdict",
                 std::nullopt,
                 kNewerWins,
                 {"a"},
                 {"bb"},
                 "",
                 "a",
                 "bb"},
        PairCase{"AnUnknownSyncMethodCopiesNothing",
                 kBySize,
                 std::nullopt,
                 {"a"},
                 {"bb"},
                 "两个文件大小不同！文件1的大小小于文件2的大小。\n",
                 "a",
                 "bb"}),
    [](const ::testing::TestParamInfo<PairCase>& row) { return row.param.name; });

// A file that exists but cannot be read is never replaced: its content was
// never looked at. That counts as a failure. So it is for a file in a
// folder that may be listed but not searched: it cannot even be looked at,
// and is never taken for missing.
TEST_F(FilePairTest, AnUnreadableLoserIsNeverReplaced) {
    MIRVEX_SKIP_WITHOUT(PermissionBits);
    const auto a = tree.Write("1/f", "content");
    const auto b = tree.Write("2/f", "x");
    const std::string folder2 = tree.Path("2");
    // The ordinary user is one of the others, or, when the tests do not run
    // as the superuser, the owner, who is then given nothing.
    const unsigned noOne = test::IsSuperuser() ? 0 : 0777;
    struct Case {
        const char* what;
        std::string path;
        unsigned mode;
    };
    for (const Case& c : {Case{"a file nobody may read", b, 0622u & ~noOne},
                          Case{"a folder nobody may search", folder2, 0666u & ~noOne}}) {
        SCOPED_TRACE(c.what);
        for (const std::string& folder : {tree.Root(), tree.Path("1"), folder2})
            ASSERT_TRUE(test::SetPermissionBits(folder, 0777));
        ASSERT_TRUE(test::SetPermissionBits(b, 0644));
        ASSERT_TRUE(test::SetPermissionBits(c.path, c.mode));
        const std::string report = test::AsOrdinaryUser([&] {
            const std::string r = Compare(a, b);
            return r + "failed steps: " + std::to_string(host.stepsFailed);
        });
        EXPECT_EQ(report, test::NameAndSizeLines(a, b, 7, -1) +
                              "两个文件大小不同！文件1的大小大于文件2的大小。\n"
                              "文件同步失败！目标文件无法读取\n\nfailed steps: 1");
        EXPECT_TRUE(test::SetPermissionBits(folder2, 0755));
        EXPECT_TRUE(test::SetPermissionBits(b, 0644));
        EXPECT_EQ(ReadFile(b), "x");
    }
}

// Sizes beyond what 32 bits hold are written and compared whole.
TEST_F(FilePairTest, SizesBeyond32BitsAreWrittenWhole) {
    host.autoSync = false;
    const auto a = tree.Write("1/f", ""), b = tree.Write("2/f", "");
    const std::uintmax_t twoGiB = std::uintmax_t{1} << 31, fiveGiB = (std::uintmax_t{5} << 30) + 1;
    std::filesystem::resize_file(a, twoGiB); // sparse: costs no disk space
    std::filesystem::resize_file(b, fiveGiB);
    EXPECT_EQ(Compare(a, b), "文件1名称：" + a + "\n文件2名称：" + b +
                                 "\n文件1的大小为：2147483648字节(Bytes).\n"
                                 "文件2的大小为：5368709121字节(Bytes).\n"
                                 "两个文件大小不同！文件1的大小小于文件2的大小。\n\n");
}

TEST_F(FilePairTest, PathsAreShownEscaped) {
    MIRVEX_SKIP_WITHOUT(AnyNameBytes);
    host.autoSync = false;
    const auto a = tree.Write("1/a\rb", "a");
    const auto b = tree.Write("2/\xff", "b");
    EXPECT_EQ(Compare(a, b),
              "待比较的文件名不同！\n" +
                  test::SizeReport(tree.Path("1/a\\x0Db"), tree.Path("2/\\xFF"), 1, 1, false));
}

// The report opens with a note when the name parts of the two paths differ,
// whatever their folder parts are.
TEST_F(FilePairTest, NamePartsThatDifferOpenTheReport) {
    host.autoSync = false;
    const std::string note = "待比较的文件名不同！\n";
    const struct {
        const char* path1;
        const char* path2;
        bool noted;
    } rows[] = {
        {"1/name.txt", "2/Name.txt", true}, // case counts
        {"1/name.txt", "2/other", true},
        {"1/a", "2/ba", true}, // one name ends the other
        {"1/name.txt", "2/name.txt", false},
        {"1/name.txt", "longer/name.txt", false}, // folder parts of other lengths
        {"1/", "2/", false},                      // two folders: both names are empty
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path1) + " " + row.path2);
        // Files hold one byte; a path that ends in '/' names a folder.
        std::int64_t sizes[2];
        std::string paths[2];
        for (int i = 0; i < 2; ++i) {
            const std::string relative = i == 0 ? row.path1 : row.path2;
            const bool folder = relative.back() == '/';
            paths[i] = folder ? tree.MakeFolder(relative) : tree.Write(relative, "x");
            sizes[i] = folder ? -1 : 1;
        }
        EXPECT_EQ(Compare(paths[0], paths[1]),
                  (row.noted ? note : "") +
                      test::SizeReport(paths[0], paths[1], sizes[0], sizes[1], false));
    }
}

// The settings are read at every pair, in this order, and whether changes
// are allowed is asked only just before a copy.
TEST_F(FilePairTest, SettingsAreReadAtEveryPair) {
    const auto a = tree.Write("1/f", "a", kEarly);
    const auto b = tree.Write("2/f", "bb", kLate);
    host.autoSync = false;
    EXPECT_NE(Compare(a, b).find("两个文件大小不同！"), std::string::npos);
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"ComparisonMethod", "SyncMethod", "AutoSync"}));
    host.events.clear();
    host.comparisonMethod = kByDate;
    host.autoSync = true;
    EXPECT_NE(Compare(a, b).find("文件1的时间早于文件2的时间"), std::string::npos);
    // Whether to keep the file replaced is asked when there is one.
    EXPECT_EQ(host.events, (std::vector<std::string>{"ComparisonMethod", "SyncMethod", "AutoSync",
                                                     "ChangesAllowed", "KeepReplacedFiles"}));
    EXPECT_EQ(ReadFile(a), "bb");
}

// Keeping replaced files (the default): where no trash can take the file a
// copy would replace, the copy is refused and the file stays as it was.
TEST_F(FilePairTest, AFileThatNoTrashCanTakeIsNotReplaced) {
    test::TmpfsMount mount(tree.MakeFolder("2"));
    if (!mount.Mounted())
        GTEST_SKIP() << mount.WhyNot();
    tree.Write("2/.Trash-" + std::to_string(test::UserId()), ""); // no trash can be made there
    const auto a = tree.Write("1/f", std::string(20, 'a'));
    const auto b = tree.Write("2/f", std::string(10, 'b'), kEarly);
    const std::string report = Compare(a, b);
    const std::string failure = "两个文件大小不同！文件1的大小大于文件2的大小。\n"
                                "文件同步失败！无法把原文件移到回收站（";
    EXPECT_EQ(report.rfind(test::NameAndSizeLines(a, b, 20, 10) + failure, 0), 0u) << report;
    EXPECT_EQ(report.substr(report.size() - 5), "）\n\n");
    EXPECT_EQ(host.copiesFailed, 1);
    EXPECT_EQ(ReadFile(b), std::string(10, 'b'));
    EXPECT_EQ(test::LastWriteNs(b), kEarly * 1000000000);
    EXPECT_EQ(test::ListNames(tree.Path("2")), ".Trash-" + std::to_string(test::UserId()) + " f");

    // Deleting instead needs no trash.
    host.keepReplacedFiles = false;
    EXPECT_EQ(Compare(a, b), test::NameAndSizeLines(a, b, 20, 10) +
                                 "两个文件大小不同！文件1的大小大于文件2的大小。\n"
                                 "文件同步完成！\n\n");
    EXPECT_EQ(ReadFile(b), std::string(20, 'a'));
}

// A winner changed while it is copied (here cut short once the copy has
// read its first block) is not copied: the pair's report says why, the
// run counts a failure, and the loser stays as it was.
TEST_F(FilePairTest, AWinnerChangedWhileCopiedIsNotCopied) {
    const auto a = tree.Write("1/f", std::string(3 << 20, 'a'));
    const auto b = tree.Write("2/f", std::string(10, 'b'), kEarly);
    const test::CopyMomentHook hook(platform::CopyMoment::FirstBlockRead,
                                    [&] { std::filesystem::resize_file(a, 5); });
    EXPECT_EQ(Compare(a, b), test::NameAndSizeLines(a, b, 3 << 20, 10) +
                                 "两个文件大小不同！文件1的大小大于文件2的大小。\n"
                                 "文件同步失败！源文件在复制时被改动\n\n");
    EXPECT_EQ(host.copiesFailed, 1);
    EXPECT_EQ(host.copiesDone, 0);
    EXPECT_EQ(ReadFile(b), std::string(10, 'b'));
    EXPECT_EQ(test::ListNames(tree.Path("2")), "f");
}

} // namespace
} // namespace mirvex
