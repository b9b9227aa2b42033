#pragma once

#include "cli_options.h"
#include "run_host.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <string>

namespace mirvex {
class SavedLog;
}

namespace mirvex::cli {

// The run log on a stream: every block is written as it comes, and to the
// saved log as well when there is one. Clearing cannot take back what was
// written; a run clears only before its first line.
class StreamLog : public RunLog {
public:
    StreamLog(std::FILE* out, SavedLog* saved) : out_(out), saved_(saved) {}
    bool AtLineStart() const override { return atLineStart_; }
    void AppendText(const std::string& text) override;
    void ClearLog() override;
    // Writes out what is buffered if it has waited long enough.
    void FlushNowAndThen();

private:
    std::FILE* out_;
    SavedLog* saved_;
    bool atLineStart_ = true;
    std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
};

// The command-line front end as the engine's host: fixed settings from the
// command line, the log on standard output, Stop on an interrupt (Ctrl+C).
class CliHost : public RunHost {
public:
    // `saved`, when given, receives the log as it is written.
    CliHost(const CliOptions& options, std::FILE* out, SavedLog* saved = nullptr);

    std::string Path1() override { return options_.path1; }
    std::string Path2() override { return options_.path2; }
    std::optional<mirvex::RunScope> RunScope() override { return options_.runScope; }
    bool TwoWay() override { return options_.twoWay; }
    bool IncludeSubfolders() override { return options_.includeSubfolders; }
    bool AutoCreateFolders() override { return options_.autoCreateFolders; }
    std::optional<mirvex::ComparisonMethod> ComparisonMethod() override {
        return options_.comparisonMethod;
    }
    std::optional<mirvex::SyncMethod> SyncMethod() override { return options_.syncMethod; }
    bool AutoSync() override { return options_.autoSync; }
    bool KeepReplacedFiles() override { return options_.keepReplacedFiles; }
    bool ChangesAllowed() override { return !options_.dryRun; }
    const DateTextSettings& RegionalSettings() override { return regional_.get(); }
    RunLog& Log() override { return log_; }
    bool StopRequested() override;
    void SetStopRequested(bool requested) override;
    void Yield() override { log_.FlushNowAndThen(); }
    void SetRunEnabled(bool /*enabled*/) override {}
    void CopyFinished(bool tookPlace) override;
    void StepFailed() override { ++failures_; }

    // Everything the run meant to do and could not: copies, folders.
    int Failures() const { return failures_; }

    // Routes Ctrl+C to the stop flag, so that a walk ends cleanly between
    // two entries; a second Ctrl+C ends the program at once, as the
    // system's other stop requests do, each removing the temporary file of
    // a copy in progress first (the statuses are in the help text).
    static void CatchInterrupts();
    // Whether Ctrl+C has been pressed since CatchInterrupts.
    static bool Interrupted();

private:
    CliOptions options_;
    StreamLog log_;
    std::shared_future<DateTextSettings> regional_;
    bool stopRequested_ = false;
    int failures_ = 0;
};

} // namespace mirvex::cli
