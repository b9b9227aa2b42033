/*
 * Runs the run and stop commands against a test host that supplies the settings, notes the order
 * in which they are asked for and collects the log. A run that completes logs a start line,
 * whatever its scope reports, and a closing line. Run is disabled while the command works and
 * enabled again afterwards, even when an exception ends it.
 */
#include "expected_log.h"
#include "run_command.h"
#include "temp_tree.h"
#include "test_host.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace mirvex {
namespace {

using test::TempTree;
using test::TestHost;

const std::string kStart = test::StartLine();
const std::string kEnd = test::ClosingLine();

TEST(RunCommand, FileScopeGivesStartLineReportEmptyLineAndClosingLine) {
    TempTree tree;
    TestHost host;
    host.runScope = RunScope::FilePair;
    host.twoWay = true; // plays no part in file scope
    host.path1 = tree.Write("a", "12");
    host.path2 = tree.Write("b", "1");
    // Text left from before the run; the exact comparison below fails unless the run clears it
    // first.
    host.log.text = "就绪\n\n";
    // A stop request left over from earlier must not end this run, and is reset by it.
    host.stopRequested = true;

    RunCommand(host);

    // "12" is 2 bytes and "1" is 1 byte, so path 1 is the larger file and its content replaces
    // path 2's.
    EXPECT_EQ(host.log.text, kStart + "待比较的文件名不同！\n" +
                                 test::SizeReport(host.path1, host.path2, 2, 1, true) + kEnd);
    EXPECT_EQ(test::ReadFile(host.path2), "12");
    EXPECT_FALSE(host.stopRequested);
    EXPECT_TRUE(host.runEnabled);
    // Exactly one comparison; TwoWay is never read in file scope. Whether
    // changes are allowed is read first to know whether to keep a journal,
    // and again before the copy.
    EXPECT_EQ(host.events, (std::vector<std::string>{"RunScope", "ChangesAllowed",
                                                     "ComparisonMethod", "SyncMethod", "AutoSync",
                                                     "ChangesAllowed", "KeepReplacedFiles"}));
}

TEST(RunCommand, PathsAreTakenOnceAtTheStart) {
    TempTree tree;
    struct ChangingHost : TestHost {
        int reads = 0;
        // Only the first call gives the real path; a later one would bring "changed" into the run.
        std::string Path1() override { return ++reads == 1 ? path1 : "changed"; }
    } host;
    host.runScope = RunScope::FilePair;
    host.autoSync = false;
    host.path1 = tree.Write("a", "");
    host.path2 = tree.Write("b", "");
    RunCommand(host);
    EXPECT_EQ(host.reads, 1);
    EXPECT_EQ(host.log.text.find("changed"), std::string::npos);
}

TEST(RunCommand, AnUnknownScopeRunsNothingButStillCloses) {
    TestHost host;
    host.runScope = std::nullopt;
    RunCommand(host);
    EXPECT_EQ(host.log.text, kStart + kEnd);
}

TEST(RunCommand, AnErrorEndsTheRunAndRunIsEnabledAgain) {
    TempTree tree;
    TestHost host;
    host.runScope = RunScope::FilePair;
    host.path1 = tree.Write("a", "1");
    host.path2 = tree.Write("b", "1");
    host.log.failBeyond = kStart.size() + 10; // the pair's report does not fit
    EXPECT_THROW(RunCommand(host), std::runtime_error);
    EXPECT_TRUE(host.runEnabled);
    // The refused write must add nothing, not even the part of the report that would have fitted
    // into the ten spare bytes.
    EXPECT_EQ(host.log.text, kStart); // no closing line
}

TEST(RunCommand, RunIsDisabledWhileTheWalkRuns) {
    TempTree tree;
    TestHost host;
    host.twoWay = false;
    host.path1 = tree.MakeFolder("a");
    host.path2 = tree.MakeFolder("b");
    std::vector<bool> seen;
    host.onYield = [&](TestHost& h, int) { seen.push_back(h.runEnabled); };
    RunCommand(host);
    // This walk over two empty folders yields twice. Comparing the whole list also catches a walk
    // that never yields, which a check inside the callback would miss.
    EXPECT_EQ(seen, (std::vector<bool>{false, false}));
    EXPECT_TRUE(host.runEnabled);
}

TEST(StopCommand, SetsTheFlagAndEnablesRun) {
    TestHost host;
    host.runEnabled = false;
    StopCommand(host);
    EXPECT_TRUE(host.stopRequested);
    EXPECT_TRUE(host.runEnabled);
}

} // namespace
} // namespace mirvex
