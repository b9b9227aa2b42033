#include "cli_host.h"

#include "console_output.h"
#include "file_system.h"
#include "saved_log.h"
#include "user_date_settings.h"

#include <csignal>
#include <system_error>

namespace mirvex::cli {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

// The first Ctrl+C is Stop; a second ends the program at once, without
// leaving the temporary file of a copy in progress.
void OnInterrupt() {
    if (gInterrupted != 0)
        platform::EndForInterrupt();
    gInterrupted = 1;
}

// A run by date shows dates from its first pair on, so its settings are read
// beside the walk's start, on a thread of their own where one can be had;
// other runs read them only if they come to show a date.
std::shared_future<DateTextSettings> ReadDateSettings(bool byDate) {
    if (byDate) {
        try {
            return std::async(std::launch::async, UserDateTextSettings).share();
        } catch (const std::system_error&) {
        }
    }
    return std::async(std::launch::deferred, UserDateTextSettings).share();
}

} // namespace

void StreamLog::AppendText(const std::string& text) {
    if (text.empty())
        return;
    platform::WriteText(out_, text);
    atLineStart_ = text.back() == '\n';
    if (saved_ != nullptr)
        saved_->Add(text);
}

void StreamLog::ClearLog() {
    std::fflush(out_);
    atLineStart_ = true;
}

void StreamLog::FlushNowAndThen() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFlush_ >= std::chrono::milliseconds(100)) {
        std::fflush(out_);
        lastFlush_ = now;
    }
}

CliHost::CliHost(const CliOptions& options, std::FILE* out, SavedLog* saved)
    : options_(options), log_(out, saved),
      // The command line runs briefly: the regional settings read once stand
      // for the whole run.
      regional_(ReadDateSettings(options.comparisonMethod == mirvex::ComparisonMethod::ByDate)) {}

bool CliHost::StopRequested() {
    return stopRequested_ || gInterrupted != 0;
}

void CliHost::SetStopRequested(bool requested) {
    // An interrupt is never taken back: one that comes before the run
    // starts stops it at its first poll.
    stopRequested_ = requested;
}

void CliHost::CopyFinished(bool tookPlace) {
    if (!tookPlace)
        ++failures_;
}

void CliHost::CatchInterrupts() {
    platform::EndCleanlyOnStopRequests(OnInterrupt);
}

bool CliHost::Interrupted() {
    return gInterrupted != 0;
}

} // namespace mirvex::cli
