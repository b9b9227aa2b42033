/*
 * Queues started copies together with whatever the run reports after them, then makes the changes
 * in one go and replays the reports in order. Start either returns an outcome at once or adds a
 * copy; in the second case ReportWhenDone must follow before another Start, as it binds to the
 * newest copy. The copies and their journal indexes are parallel lists, and a held report finds
 * its outcome by the same position.
 */
#include "copy_batch.h"

#include "run_host.h"
#include "run_journal.h"

#include <algorithm>
#include <utility>

namespace mirvex {

// One thing held back while copies wait: text for the log, a count for the
// host, or the report of a copy that waits.
struct CopyBatch::Held {
    enum class Kind { Text, PairCompared, CopyDone, CopyFailed, StepFailed, Report } kind;
    std::string text;
    std::size_t copy = 0; // for a report: which copy's outcome it takes
    std::function<void(const CopyOutcome&)> report;
};

CopyBatch::CopyBatch(RunHost& host, std::size_t mostCopies)
    : host_(host), mostCopies_(std::max<std::size_t>(1, mostCopies)) {}

// Defined here because Held is complete only in this file, and destroying the vector of it needs
// the whole type.
CopyBatch::~CopyBatch() = default;

std::optional<CopyOutcome> CopyBatch::Start(const FileRef& to, const FileRef& from,
                                            ReplacedFiles replaced) {
    RunJournal* journal = host_.Journal();
    std::optional<std::size_t> index;
    platform::NoteFirst noteFirst;
    if (journal != nullptr) {
        // Sets index by reference, so the code after StartCopy knows which journal entry belongs
        // to this copy. When the entry cannot be noted, index stays empty and the failure carries
        // the journal's detail.
        noteFirst = [&](const platform::PlannedCopy& planned) -> platform::Noted {
            std::string detail;
            index = journal->NoteCopy(to.folder, to.name, planned, detail);
            if (!index)
                return platform::Failure<CopyFailure>{CopyFailure::NotNoted, detail};
            return platform::Success{};
        };
    }
    platform::StartedCopy started =
        platform::StartCopy(to.folder, to.name, from.folder, from.name, replaced, noteFirst);
    // A copy that ended here never reaches Commit, so an entry already noted for it has to be
    // settled now.
    if (started.ended) {
        if (index)
            journal->NotMade(*index);
        return std::move(started.ended);
    }
    // Only the first copy starts the clock; later ones do not extend the wait.
    if (copies_.empty())
        firstWaiting_ = std::chrono::steady_clock::now();
    bytes_ += started.waiting.Bytes();
    mustCommit_ = mustCommit_ || !started.waiting.CanWait();
    copies_.push_back(std::move(started.waiting));
    noted_.push_back(index);
    return std::nullopt;
}

void CopyBatch::ReportWhenDone(std::function<void(const CopyOutcome&)> report) {
    // With three copies waiting this stores index 2. At least one must wait, since the subtraction
    // would wrap on an empty list.
    held_.push_back(Held{Held::Kind::Report, {}, copies_.size() - 1, std::move(report)});
    // A pair's report is a whole block of the log, which ends its line.
    heldAtLineStart_ = true;
}

bool CopyBatch::Due() const {
    // Waiting is tested first because firstWaiting_ means nothing without copies. By size, two
    // copies of 30 MiB stay below the 64 MiB limit, while a third brings 90 MiB and makes the
    // batch due.
    return Waiting() && (mustCommit_ || copies_.size() >= mostCopies_ || bytes_ >= kBytesPerFlush ||
                         std::chrono::steady_clock::now() - firstWaiting_ >= kLongestWait);
}

void CopyBatch::HoldText(const std::string& text) {
    // Empty text has no last character to look at, and leaves the line position as it was.
    if (text.empty())
        return;
    held_.push_back(Held{Held::Kind::Text, text, 0, {}});
    heldAtLineStart_ = text.back() == '\n';
}

void CopyBatch::HoldPairCompared() {
    held_.push_back(Held{Held::Kind::PairCompared, {}, 0, {}});
}

void CopyBatch::HoldCopyFinished(bool tookPlace) {
    held_.push_back(Held{tookPlace ? Held::Kind::CopyDone : Held::Kind::CopyFailed, {}, 0, {}});
}

void CopyBatch::HoldStepFailed() {
    held_.push_back(Held{Held::Kind::StepFailed, {}, 0, {}});
}

void CopyBatch::Commit() {
    // Taken out first: from here on the host is told at once, in
    // particular by the reports told below.
    std::vector<platform::PendingCopy> copies = std::move(copies_);
    std::vector<std::optional<std::size_t>> noted = std::move(noted_);
    std::vector<Held> held = std::move(held_);
    // A moved-from vector is not guaranteed to be empty, and Waiting must be false before the
    // replay starts.
    copies_.clear();
    noted_.clear();
    held_.clear();
    bytes_ = 0;
    mustCommit_ = false;
    heldAtLineStart_ = true;

    RunJournal* journal = host_.Journal();
    const std::vector<CopyOutcome> outcomes = journal != nullptr
                                                  ? journal->CommitCopies(copies, noted)
                                                  : platform::CommitCopies(copies, nullptr);
    for (Held& item : held) {
        switch (item.kind) {
        case Held::Kind::Text:
            host_.Log().AppendText(item.text);
            break;
        case Held::Kind::PairCompared:
            host_.PairCompared();
            break;
        case Held::Kind::CopyDone:
        case Held::Kind::CopyFailed:
            host_.CopyFinished(item.kind == Held::Kind::CopyDone);
            break;
        case Held::Kind::StepFailed:
            host_.StepFailed();
            break;
        case Held::Kind::Report:
            item.report(outcomes[item.copy]);
            break;
        }
    }
}

} // namespace mirvex
