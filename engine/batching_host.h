#pragma once

#include "copy_batch.h"
#include "forwarding_host.h"

namespace mirvex {

// The host as a folder run sees it while its copies wait in a batch
// (copy_batch.h): every setting, Stop and Yield go to the program's host at
// once (ForwardingHost); the log and the counts go to it at once while no copy waits, and
// are held back in order while one does. A yield commits the batch when it
// is due, before the program's host handles its input.
class BatchingHost final : public ForwardingHost {
public:
    // The program's host knows the batch for as long as this lives, for
    // its commands that read the log (CommitWaitingCopies).
    BatchingHost(RunHost& host, std::size_t copiesPerFlush);
    ~BatchingHost() override;
    BatchingHost(const BatchingHost&) = delete;
    BatchingHost& operator=(const BatchingHost&) = delete;
    // The batch, committed: what waits is made and told.
    void Commit();

    RunLog& Log() override { return log_; }
    void Yield() override;
    void PairCompared() override;
    void CopyFinished(bool tookPlace) override;
    void StepFailed() override;

private:
    // The program's log, or the batch while copies wait.
    class HeldLog final : public RunLog {
    public:
        HeldLog(RunHost& host, CopyBatch& batch) : host_(host), batch_(batch) {}
        bool AtLineStart() const override;
        void AppendText(const std::string& text) override;
        void ClearLog() override;

    private:
        RunHost& host_;
        CopyBatch& batch_;
    };

    RunHost& host_;
    CopyBatch batch_;
    HeldLog log_;
};

} // namespace mirvex
