// How mirvex-cli ends on a signal, for scripts that read its exit status.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirvex::cli {
namespace {

namespace fs = std::filesystem;

// A run whose log nobody reads: once the pipe is full it waits there, in
// the middle of its walk, for as long as the test likes.
class StuckRun {
public:
    // With `hangUpIgnored`, the run starts as `nohup` starts it.
    explicit StuckRun(const std::string& root, bool hangUpIgnored = false) {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            if (hangUpIgnored)
                ::signal(SIGHUP, SIG_IGN);
            const std::string a = root + "A/", b = root + "B/";
            ::execl(MIRVEX_CLI_PATH, MIRVEX_CLI_PATH, "--no-sync", a.c_str(), b.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        pipe_ = out[0];
        // The log's first bytes come after the signal handlers are in place:
        // waited for without reading them, so the pipe fills and the run
        // stays in its walk.
        pollfd ready{pipe_, POLLIN, 0};
        while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
        }
    }
    ~StuckRun() {
        if (pipe_ >= 0)
            ::close(pipe_);
    }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // Sends `signal` again and again until the run has ended: two signals
    // of one kind sent at once may arrive as one.
    void SignalUntilEnded(int signal) const {
        siginfo_t ended{};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               ended.si_pid != pid_) {
            ::kill(pid_, signal);
            pollfd none{-1, 0, 0};
            ::poll(&none, 1, 1); // the run's turn to handle it
        }
    }
    // Reads the log to its end, which lets the run go on to its end; gives
    // how many entries it names.
    int ReadToTheEnd() {
        std::string log;
        char chunk[65536];
        for (ssize_t n; (n = ::read(pipe_, chunk, sizeof chunk)) != 0;) {
            if (n > 0)
                log.append(chunk, static_cast<std::size_t>(n));
            else if (errno != EINTR)
                break;
        }
        int entries = 0;
        for (std::size_t at = 0; (at = log.find("找到文件名:file-", at)) != std::string::npos; ++at)
            ++entries;
        return entries;
    }
    // The exit status, or -1 when the run did not end by exiting.
    int Status() const {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int pipe_ = -1;
};

TEST(CliSignals, EndWithTheStatusAScriptExpects) {
    const std::string root =
        (fs::temp_directory_path() / ("mirvex-signals-" + std::to_string(::getpid()))).string() +
        "/";
    fs::create_directories(root + "A");
    fs::create_directories(root + "B");
    for (int i = 0; i < 3000; ++i)
        std::ofstream(root + "A/file-" + std::to_string(i)) << i;

    // Hang-up and terminate end the run at once. The first Ctrl+C stops
    // the walk and a second ends the run at once; either way the status is
    // 130. It is sent until the run has ended, since a stopped run whose
    // log's pipe is full waits there for the second.
    struct Case {
        int signal;
        int status;
    };
    for (const Case& c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGINT, 130}}) {
        StuckRun run(root);
        if (c.signal == SIGINT)
            run.SignalUntilEnded(c.signal);
        else
            run.Signal(c.signal);
        EXPECT_EQ(run.Status(), c.status) << "signal " << c.signal;
    }

    // Started under nohup, the run goes on ignoring hang-up, to its end.
    StuckRun run(root, true);
    run.Signal(SIGHUP);
    EXPECT_EQ(run.ReadToTheEnd(), 3000);
    EXPECT_EQ(run.Status(), 0);
    fs::remove_all(root);
}

} // namespace
} // namespace mirvex::cli
