#include "file_facts.h"
#include "file_pair.h"
#include "temp_tree.h"
#include "test_host.h"
#include "tmpfs_mount.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirvex {
namespace {

using test::ReadFile;
using test::TempTree;
using test::TestHost;

// The decision of which file is copied where.
struct DecisionCase {
    int syncMethod;
    Verdict verdict;
    bool autoSync;
    CopyDirection copy;
};

class Decision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decision, TheWinnerIsCopiedOverTheLoser) {
    const DecisionCase& c = GetParam();
    EXPECT_EQ(DecideCopy(c.verdict, c.syncMethod, c.autoSync), c.copy);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Decision,
    ::testing::Values(
        // Older or smaller wins.
        DecisionCase{0, Verdict::File1Greater, true, CopyDirection::File2OverFile1},
        DecisionCase{0, Verdict::File1Less, true, CopyDirection::File1OverFile2},
        // Newer or larger wins.
        DecisionCase{1, Verdict::File1Greater, true, CopyDirection::File1OverFile2},
        DecisionCase{1, Verdict::File1Less, true, CopyDirection::File2OverFile1},
        // No copy: the same, synchronisation off, or no valid method.
        DecisionCase{0, Verdict::Same, true, CopyDirection::None},
        DecisionCase{1, Verdict::Same, true, CopyDirection::None},
        DecisionCase{1, Verdict::File1Greater, false, CopyDirection::None},
        DecisionCase{0, Verdict::File1Less, false, CopyDirection::None},
        DecisionCase{-1, Verdict::File1Greater, true, CopyDirection::None},
        DecisionCase{2, Verdict::File1Less, true, CopyDirection::None}));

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

class FilePair : public ::testing::Test {
protected:
    FilePair() { host.regional = test::PlainDateSettings(); }

    std::string Compare(const std::string& path1, const std::string& path2) {
        host.log.text.clear();
        CompareFilePair(host, path1, path2);
        return host.log.text;
    }
    std::string Header(const std::string& p1, const std::string& p2, std::int64_t s1,
                       std::int64_t s2) {
        return "文件1名称：" + p1 + "\n文件2名称：" + p2 + "\n文件1的大小为：" +
               std::to_string(s1) + "字节(Bytes).\n文件2的大小为：" + std::to_string(s2) +
               "字节(Bytes).\n";
    }

    TempTree tree;
    TestHost host;
};

TEST_F(FilePair, BySizeSmallerFile1LosesToTheLargerFile2OnOneVerdictLine) {
    const auto a = tree.Write("1/f", std::string(10, 'a'));
    const auto b = tree.Write("2/f", std::string(20, 'b'));
    EXPECT_EQ(Compare(a, b), Header(a, b, 10, 20) +
                                 "两个文件大小不同！文件1的大小小于文件2的大小。\n"
                                 "文件同步完成！\n\n");
    EXPECT_EQ(ReadFile(a), std::string(20, 'b'));
    // Whether changes are allowed is asked just before the copy, and whether
    // to keep the file replaced when there is one.
    EXPECT_EQ(host.events, (std::vector<std::string>{"ComparisonMethod", "SyncMethod", "AutoSync",
                                                     "ChangesAllowed", "KeepReplacedFiles"}));
}

// Keeping replaced files (the default): where no trash can take the file a
// copy would replace, the copy is refused and the file stays as it was.
TEST_F(FilePair, AFileThatNoTrashCanTakeIsNotReplaced) {
    test::TmpfsMount mount(tree.MakeFolder("2"));
    if (!mount.Mounted())
        GTEST_SKIP() << mount.WhyNot();
    tree.Write("2/.Trash-" + std::to_string(::geteuid()), ""); // no trash can be made there
    const auto a = tree.Write("1/f", std::string(20, 'a'));
    const auto b = tree.Write("2/f", std::string(10, 'b'), kEarly);
    const std::string report = Compare(a, b);
    const std::string failure = "两个文件大小不同！文件1的大小大于文件2的大小。\n"
                                "文件同步失败！无法把原文件移到回收站（";
    EXPECT_EQ(report.rfind(Header(a, b, 20, 10) + failure, 0), 0u) << report;
    EXPECT_EQ(report.substr(report.size() - 5), "）\n\n");
    EXPECT_EQ(host.copiesFailed, 1);
    EXPECT_EQ(ReadFile(b), std::string(10, 'b'));
    EXPECT_EQ(test::LastWriteNs(b), kEarly * 1000000000);
    EXPECT_EQ(test::ListNames(tree.Path("2")), ".Trash-" + std::to_string(::geteuid()) + " f");

    // Deleting instead needs no trash.
    host.keepReplacedFiles = false;
    EXPECT_EQ(Compare(a, b), Header(a, b, 20, 10) +
                                 "两个文件大小不同！文件1的大小大于文件2的大小。\n"
                                 "文件同步完成！\n\n");
    EXPECT_EQ(ReadFile(b), std::string(20, 'a'));
}

TEST_F(FilePair, BySizeEqualSizesDifferentContentIsNoCopy) {
    const auto a = tree.Write("1/f", "aaaa");
    const auto b = tree.Write("2/f", "bbbb");
    EXPECT_EQ(Compare(a, b), Header(a, b, 4, 4) + "文件1的与文件2的大小相同。\n\n");
    EXPECT_EQ(ReadFile(a), "aaaa");
}

TEST_F(FilePair, BySizeMissingFile2IsCreatedFromFile1ThenTheyAreTheSame) {
    const auto a = tree.Write("1/f", "content");
    const auto b = tree.MakeFolder("2") + "f";
    EXPECT_EQ(Compare(a, b), Header(a, b, 7, -1) +
                                 "两个文件大小不同！文件1的大小大于文件2的大小。\n"
                                 "文件同步完成！\n\n");
    EXPECT_EQ(ReadFile(b), "content");
    EXPECT_EQ(host.copiesDone, 1);
    // Compared again right after the copy: nothing left to do.
    EXPECT_EQ(Compare(a, b), Header(a, b, 7, 7) + "文件1的与文件2的大小相同。\n\n");
}

// A missing winner leaves nothing to copy: that is no failure.
TEST_F(FilePair, BySizeSmallerWinsWithAMissingFileAttemptsNoCopy) {
    host.syncMethod = 0;
    const auto a = tree.Write("1/f", "content");
    const auto b = tree.Path("2/f");
    EXPECT_EQ(Compare(a, b), Header(a, b, 7, -1) +
                                 "两个文件大小不同！文件1的大小大于文件2的大小。\n"
                                 "文件未同步：源文件不存在\n\n");
    EXPECT_EQ(ReadFile(a), "content");
    EXPECT_EQ(host.copiesFailed + host.copiesDone + host.stepsFailed, 0);
}

// Runs `compare` as an ordinary user when the test runs as the superuser,
// who may read every file; gives its report.
std::string AsOrdinaryUser(const std::function<std::string()>& compare) {
    if (::geteuid() != 0)
        return compare();
    int out[2];
    if (::pipe(out) != 0)
        return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const bool ordinary = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        const std::string report = ordinary ? compare() : "(still the superuser)";
        (void)!::write(out[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string report;
    char chunk[4096];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;)
        report.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return report;
}

// A file that exists but cannot be read is never replaced: its content was
// never looked at. That counts as a failure.
TEST_F(FilePair, AnUnreadableLoserIsNeverReplaced) {
    const auto a = tree.Write("1/f", "content");
    const auto b = tree.Write("2/f", "x");
    for (const std::string& folder : {tree.Root(), tree.Path("1"), tree.Path("2")})
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // Others may write it, not read it; as its owner, nobody may read it.
    ASSERT_EQ(::chmod(b.c_str(), ::geteuid() == 0 ? 0622 : 0222), 0);
    const std::string report = AsOrdinaryUser([&] {
        const std::string r = Compare(a, b);
        return r + "failed steps: " + std::to_string(host.stepsFailed);
    });
    EXPECT_EQ(report, Header(a, b, 7, -1) + "两个文件大小不同！文件1的大小大于文件2的大小。\n"
                                            "文件同步失败！目标文件无法读取\n\nfailed steps: 1");
    EXPECT_EQ(::chmod(b.c_str(), 0644), 0);
    EXPECT_EQ(ReadFile(b), "x");
}

TEST_F(FilePair, BySizeBothMissingIsTheSameSize) {
    const auto a = tree.Path("1/f");
    const auto b = tree.Path("2/f");
    EXPECT_EQ(Compare(a, b), Header(a, b, -1, -1) + "文件1的与文件2的大小相同。\n\n");
}

TEST_F(FilePair, ByDateOlderWinsCopiesFile2OverTheLaterFile1) {
    host.comparisonMethod = 0;
    host.syncMethod = 0;
    const auto a = tree.Write("1/f", "later", kLate);
    const auto b = tree.Write("2/f", "early", kEarly);
    EXPECT_EQ(Compare(a, b), Header(a, b, 5, 5) + "文件1日期时间：2014-5-3 10:00:00\n"
                                                  "文件2日期时间：2014-5-3 9:05:08\n"
                                                  "文件1的时间迟于文件2的时间。\n"
                                                  "文件同步完成！\n\n");
    EXPECT_EQ(ReadFile(a), "early");
    // The copy carries the date: the same pair now has the same time.
    EXPECT_EQ(Compare(a, b), Header(a, b, 5, 5) + "文件1日期时间：2014-5-3 9:05:08\n"
                                                  "文件2日期时间：2014-5-3 9:05:08\n"
                                                  "文件1的时间与文件2的时间相同\n\n");
}

TEST_F(FilePair, ByDateNewerWinsCopiesTheLaterFile2OverFile1) {
    host.comparisonMethod = 0;
    const auto a = tree.Write("1/f", "early", kEarly);
    const auto b = tree.Write("2/f", "later!", kLate);
    EXPECT_EQ(Compare(a, b), Header(a, b, 5, 6) + "文件1日期时间：2014-5-3 9:05:08\n"
                                                  "文件2日期时间：2014-5-3 10:00:00\n"
                                                  "文件1的时间早于文件2的时间\n"
                                                  "文件同步完成！\n\n");
    EXPECT_EQ(ReadFile(a), "later!");
}

TEST_F(FilePair, ByDateTimesWithinTwoSecondsAreTheSameAndMidnightShowsNoTime) {
    host.comparisonMethod = 0;
    const std::int64_t midnight = test::UtcSeconds(2014, 5, 3);
    const auto a = tree.Write("1/f", "a", midnight);
    const auto b = tree.Write("2/f", "bb", midnight + 1);
    EXPECT_EQ(Compare(a, b), Header(a, b, 1, 2) + "文件1日期时间：2014-5-3\n"
                                                  "文件2日期时间：2014-5-3\n"
                                                  "文件1的时间与文件2的时间相同\n\n");
    EXPECT_EQ(ReadFile(a), "a");
}

TEST_F(FilePair, ByDateAFileWithoutADateIsUnreadableAndEarlier) {
    host.comparisonMethod = 0;
    const auto a = tree.Write("1/f", "dated", kEarly);
    const auto b = tree.MakeFolder("2") + "f";
    EXPECT_EQ(Compare(a, b), Header(a, b, 5, -1) + "文件1日期时间：2014-5-3 9:05:08\n"
                                                   "文件2日期时间：无法读取\n"
                                                   "文件1的时间迟于文件2的时间。\n"
                                                   "文件同步完成！\n\n");
    EXPECT_EQ(ReadFile(b), "dated");

    const auto c = tree.Path("1/none");
    const auto d = tree.Path("2/none");
    EXPECT_EQ(Compare(c, d), Header(c, d, -1, -1) + "文件1日期时间：无法读取\n"
                                                    "文件2日期时间：无法读取\n"
                                                    "文件1的时间与文件2的时间相同\n\n");
}

TEST_F(FilePair, AutoSyncOffCopiesNothing) {
    host.autoSync = false;
    const auto a = tree.Write("1/f", "a");
    const auto b = tree.Write("2/f", "bb");
    EXPECT_EQ(Compare(a, b),
              Header(a, b, 1, 2) + "两个文件大小不同！文件1的大小小于文件2的大小。\n\n");
    EXPECT_EQ(ReadFile(a), "a");
}

TEST_F(FilePair, ADryRunReportsAsWithAutoSyncOffAndCopiesNothing) {
    host.changesAllowed = false;
    const auto a = tree.Write("1/f", "a");
    const auto b = tree.Path("2/f");
    EXPECT_EQ(Compare(a, b),
              Header(a, b, 1, -1) + "两个文件大小不同！文件1的大小大于文件2的大小。\n\n");
    EXPECT_FALSE(test::Exists(b));
    EXPECT_EQ(host.copiesDone + host.copiesFailed, 0);
}

TEST_F(FilePair, PathsAreShownEscaped) {
    host.autoSync = false;
    const auto a = tree.Write("1/a\rb", "a");
    const auto b = tree.Write("2/\xff", "b");
    EXPECT_EQ(Compare(a, b), "待比较的文件名不同！\n" +
                                 Header(tree.Path("1/a\\x0Db"), tree.Path("2/\\xFF"), 1, 1) +
                                 "文件1的与文件2的大小相同。\n\n");
}

TEST_F(FilePair, UnknownMethodsGiveNoVerdictOrNoCopy) {
    const auto a = tree.Write("1/f", "a");
    const auto b = tree.Write("2/f", "bb");
    host.comparisonMethod = -1;
    EXPECT_EQ(Compare(a, b), Header(a, b, 1, 2) + "\n");
    host.comparisonMethod = 1;
    host.syncMethod = -1;
    EXPECT_EQ(Compare(a, b),
              Header(a, b, 1, 2) + "两个文件大小不同！文件1的大小小于文件2的大小。\n\n");
    EXPECT_EQ(ReadFile(a), "a");
}

TEST_F(FilePair, NamePartsThatDifferOpenTheReport) {
    host.autoSync = false;
    const auto lower = tree.Write("1/name.txt", "x");
    const auto upper = tree.Write("2/Name.txt", "x");
    const auto other = tree.Write("2/other", "x");
    const std::string note = "待比较的文件名不同！\n";
    EXPECT_EQ(Compare(lower, upper),
              note + Header(lower, upper, 1, 1) + "文件1的与文件2的大小相同。\n\n");
    EXPECT_EQ(Compare(lower, other).substr(0, note.size()), note);
    EXPECT_EQ(Compare(lower, tree.Path("2/name.txt")).find(note), std::string::npos);
    // Two folder paths: both name parts are empty, so no note.
    const auto f1 = tree.MakeFolder("1");
    const auto f2 = tree.MakeFolder("2");
    EXPECT_EQ(Compare(f1, f2), Header(f1, f2, -1, -1) + "文件1的与文件2的大小相同。\n\n");
}

TEST_F(FilePair, SettingsAreReadAtEveryPair) {
    const auto a = tree.Write("1/f", "a", kEarly);
    const auto b = tree.Write("2/f", "bb", kLate);
    host.autoSync = false;
    EXPECT_NE(Compare(a, b).find("两个文件大小不同！"), std::string::npos);
    host.comparisonMethod = 0;
    EXPECT_NE(Compare(a, b).find("文件1的时间早于文件2的时间"), std::string::npos);
}

} // namespace
} // namespace mirvex
