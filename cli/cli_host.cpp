#include "cli_host.h"

#include "console_output.h"
#include "file_system.h"
#include "saved_log.h"
#include "user_date_settings.h"

#include <csignal>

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
      // for the whole run. A run by date shows dates from its first pair on,
      // so they are read beside the walk's start; other runs read them only
      // if they come to show one.
      regional_(std::async(options.comparisonMethod == mirvex::ComparisonMethod::ByDate
                               ? std::launch::async
                               : std::launch::deferred,
                           UserDateTextSettings)
                    .share()) {}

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
