#pragma once

#include "copy_batch.h"
#include "run_host.h"

namespace mirvex {

// The host as a folder run sees it while its copies wait in a batch
// (copy_batch.h): every setting, Stop and Yield go to the program's host at
// once; the log and the counts go to it at once while no copy waits, and
// are held back in order while one does. A yield commits the batch when it
// is due, before the program's host handles its input.
class BatchingHost final : public RunHost {
public:
    // The program's host knows the batch for as long as this lives, for
    // its commands that read the log (CommitWaitingCopies).
    BatchingHost(RunHost& host, std::size_t copiesPerFlush);
    ~BatchingHost() override;
    BatchingHost(const BatchingHost&) = delete;
    BatchingHost& operator=(const BatchingHost&) = delete;
    // The batch, committed: what waits is made and told.
    void Commit();

    std::string Path1() override { return host_.Path1(); }
    std::string Path2() override { return host_.Path2(); }
    std::optional<mirvex::RunScope> RunScope() override { return host_.RunScope(); }
    bool TwoWay() override { return host_.TwoWay(); }
    bool IncludeSubfolders() override { return host_.IncludeSubfolders(); }
    bool AutoCreateFolders() override { return host_.AutoCreateFolders(); }
    std::optional<mirvex::ComparisonMethod> ComparisonMethod() override {
        return host_.ComparisonMethod();
    }
    std::optional<mirvex::SyncMethod> SyncMethod() override { return host_.SyncMethod(); }
    bool AutoSync() override { return host_.AutoSync(); }
    bool ChangesAllowed() override { return host_.ChangesAllowed(); }
    bool KeepReplacedFiles() override { return host_.KeepReplacedFiles(); }
    unsigned LookAheadThreads() override { return host_.LookAheadThreads(); }
    std::size_t CopiesPerFlush() override { return host_.CopiesPerFlush(); }
    const DateTextSettings& RegionalSettings() override { return host_.RegionalSettings(); }
    RunLog& Log() override { return log_; }
    bool StopRequested() override { return host_.StopRequested(); }
    void SetStopRequested(bool requested) override { host_.SetStopRequested(requested); }
    void Yield() override;
    void SetRunEnabled(bool enabled) override { host_.SetRunEnabled(enabled); }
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
