#pragma once

#include "file_facts.h"
#include "pending_copy.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvex {

class RunHost;

// The copies of a folder run that wait for one another, so that what their
// changes depend on (content, trash records, journal entries) reaches the
// disk with one flush for all of them (platform/pending_copy.h), and what
// the run reports meanwhile, held back so that the log reads as if each
// copy had been made at once: byte for byte the same text, in the same
// order, and the host told of each pair and copy in the same order.
//
// The batch commits when it holds as many copies as it may, when the
// content waiting reaches kBytesPerFlush, when its first copy has waited
// kLongestWait (so the log and the window's progress move on), when a copy
// cannot wait, and whenever the run asks: at the end of each pass, which
// also ends a stopped run.
class CopyBatch {
public:
    // Up to `mostCopies` copies wait (at least one); `host` is told what
    // was held back, in order, when the batch commits.
    CopyBatch(RunHost& host, std::size_t mostCopies);
    // Copies still waiting are dropped: nothing of them is changed.
    ~CopyBatch();
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;

    // Starts the copy of `from` over `to`, noted in the host's journal
    // (when it has one) first. Gives its outcome when it ended at once;
    // otherwise it waits, and ReportWhenDone says what to report of it.
    std::optional<CopyOutcome> Start(const FileRef& to, const FileRef& from,
                                     ReplacedFiles replaced);
    // What to do with the outcome of the copy that waits last, in its place
    // among what is held back.
    void ReportWhenDone(std::function<void(const CopyOutcome&)> report);

    // Whether copies wait: the host's log and counts are then held back.
    bool Waiting() const { return !copies_.empty(); }
    // Whether it should commit now.
    bool Due() const;

    // Held back while copies wait: text for the log, and the host's counts.
    void HoldText(const std::string& text);
    bool HeldAtLineStart() const { return heldAtLineStart_; }
    void HoldPairCompared();
    void HoldCopyFinished(bool tookPlace);
    void HoldStepFailed();

    // Makes the waiting copies' changes, notes in the journal how each
    // went, and tells the host everything held back, in order.
    void Commit();

private:
    struct Held;

    RunHost& host_;
    const std::size_t mostCopies_;
    std::vector<platform::PendingCopy> copies_;
    std::vector<std::optional<std::size_t>> noted_; // each copy's journal index
    std::vector<Held> held_;
    std::int64_t bytes_ = 0;
    bool mustCommit_ = false;
    bool heldAtLineStart_ = true;
    std::chrono::steady_clock::time_point firstWaiting_;
};

// Content that waits for one flush, at most: a commit then writes out no
// more than the disk takes in a fraction of a second.
inline constexpr std::int64_t kBytesPerFlush = 64LL << 20;
// How long a copy waits, at most, before its batch commits.
inline constexpr std::chrono::milliseconds kLongestWait{100};

} // namespace mirvex
