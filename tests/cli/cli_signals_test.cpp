// How mirvex-cli ends on a signal, for scripts that read its exit status.

#include "temp_tree.h"
#include "test_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mirvex::cli {
namespace {

namespace fs = std::filesystem;

// A run whose log nobody reads: once the pipe is full it waits there, in
// the middle of its walk, for as long as the test likes.
class StuckRun {
public:
    // With `hangUpIgnored`, the run starts as `nohup` starts it.
    explicit StuckRun(const std::string& root, bool hangUpIgnored = false)
        : run_(MIRVEX_CLI_PATH, {"--no-sync", root + "A/", root + "B/"},
               {"", "", std::nullopt, hangUpIgnored, "C", std::nullopt}) {
        // The log's first bytes come after the signal handlers are in place:
        // waited for without reading them, so the pipe fills and the run
        // stays in its walk.
        if (run_.Started())
            run_.WaitForOutput();
    }
    bool Started() const { return run_.Started(); }
    void Signal(test::Signal signal) const { run_.Send(signal); }
    // Sends `signal` again and again until the run has ended: two signals
    // of one kind sent at once may arrive as one.
    void SignalUntilEnded(test::Signal signal) const { run_.SignalUntilEnded(signal); }
    // Reads the log to its end, which lets the run go on to its end; gives
    // how many entries it names.
    int ReadToTheEnd() {
        const std::string log = run_.ReadOutputToTheEnd();
        int entries = 0;
        for (std::size_t at = 0; (at = log.find("找到文件名:file-", at)) != std::string::npos; ++at)
            ++entries;
        return entries;
    }
    // The exit status, or -1 when the run did not end by exiting.
    int Status() {
        const test::ChildEnd end = run_.Wait();
        return end.exited ? end.status : -1;
    }

private:
    test::StartedProgram run_;
};

TEST(CliSignals, EndWithTheStatusAScriptExpects) {
    MIRVEX_SKIP_WITHOUT(Signals);
    const test::TempTree tree;
    const std::string& root = tree.Root();
    fs::create_directories(root + "A");
    fs::create_directories(root + "B");
    for (int i = 0; i < 3000; ++i)
        std::ofstream(root + "A/file-" + std::to_string(i)) << i;

    // Hang-up and terminate end the run at once. The first Ctrl+C stops
    // the walk and a second ends the run at once; either way the status is
    // 130. It is sent until the run has ended, since a stopped run whose
    // log's pipe is full waits there for the second.
    struct Case {
        test::Signal signal;
        int status;
    };
    for (const Case& c : {Case{test::Signal::Terminate, 143}, Case{test::Signal::HangUp, 129},
                          Case{test::Signal::Interrupt, 130}}) {
        StuckRun run(root);
        ASSERT_TRUE(run.Started());
        if (c.signal == test::Signal::Interrupt)
            run.SignalUntilEnded(c.signal);
        else
            run.Signal(c.signal);
        EXPECT_EQ(run.Status(), c.status) << "signal " << test::SignalNumber(c.signal);
    }

    // Started under nohup, the run goes on ignoring hang-up, to its end.
    StuckRun run(root, true);
    ASSERT_TRUE(run.Started());
    run.Signal(test::Signal::HangUp);
    EXPECT_EQ(run.ReadToTheEnd(), 3000);
    EXPECT_EQ(run.Status(), 0);
}

} // namespace
} // namespace mirvex::cli
