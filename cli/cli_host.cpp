#include "cli_host.h"

#include "regional_settings.h"

#include <csignal>

namespace mirvex::cli {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
    std::signal(SIGINT, SIG_DFL);
}

} // namespace

void StreamLog::AppendText(const std::string& text) {
    if (text.empty())
        return;
    std::fwrite(text.data(), 1, text.size(), out_);
    atLineStart_ = text.back() == '\n';
    if (keepText_)
        text_.append(text);
}

void StreamLog::ClearLog() {
    std::fflush(out_);
    atLineStart_ = true;
    text_.clear();
}

void StreamLog::FlushNowAndThen() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFlush_ >= std::chrono::milliseconds(100)) {
        std::fflush(out_);
        lastFlush_ = now;
    }
}

CliHost::CliHost(const CliOptions& options, std::FILE* out)
    : options_(options), log_(out, options.saveLogPath.has_value()),
      // The command line runs briefly: the regional settings at its start
      // stand for the whole run.
      regional_(SystemDateTextSettings()) {}

bool CliHost::StopRequested() {
    return stopRequested_ || gInterrupted != 0;
}

void CliHost::SetStopRequested(bool requested) {
    stopRequested_ = requested;
    if (!requested)
        gInterrupted = 0;
}

void CliHost::CopyFinished(bool tookPlace) {
    if (!tookPlace)
        ++failedCopies_;
}

void CliHost::CatchInterrupts() {
    std::signal(SIGINT, OnInterrupt);
}

} // namespace mirvex::cli
