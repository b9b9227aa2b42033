#pragma once

#include "run_host.h"

namespace mirvex {

// A host that passes every call of the engine on to another host: the base
// of a host that changes only part of what the engine is told (copies that
// wait in a batch), or of a window that hands its rules to its controller
// and lets what passes be watched. Only the calls pass: the journal, the dry
// run and the batch that the run command sets stay with this host.
class ForwardingHost : public RunHost {
public:
    explicit ForwardingHost(RunHost& target) : target_(target) {}

    std::string Path1() override { return target_.Path1(); }
    std::string Path2() override { return target_.Path2(); }
    std::optional<mirvex::RunScope> RunScope() override { return target_.RunScope(); }
    bool TwoWay() override { return target_.TwoWay(); }
    bool IncludeSubfolders() override { return target_.IncludeSubfolders(); }
    bool AutoCreateFolders() override { return target_.AutoCreateFolders(); }
    std::optional<mirvex::ComparisonMethod> ComparisonMethod() override {
        return target_.ComparisonMethod();
    }
    std::optional<mirvex::SyncMethod> SyncMethod() override { return target_.SyncMethod(); }
    bool AutoSync() override { return target_.AutoSync(); }
    bool ChangesAllowed() override { return target_.ChangesAllowed(); }
    bool KeepReplacedFiles() override { return target_.KeepReplacedFiles(); }
    unsigned LookAheadThreads() override { return target_.LookAheadThreads(); }
    std::size_t CopiesPerFlush() override { return target_.CopiesPerFlush(); }
    const DateTextSettings& RegionalSettings() override { return target_.RegionalSettings(); }
    RunLog& Log() override { return target_.Log(); }
    bool StopRequested() override { return target_.StopRequested(); }
    void SetStopRequested(bool requested) override { target_.SetStopRequested(requested); }
    void Yield() override { target_.Yield(); }
    void SetRunEnabled(bool enabled) override { target_.SetRunEnabled(enabled); }
    void PairCompared() override { target_.PairCompared(); }
    void CopyFinished(bool tookPlace) override { target_.CopyFinished(tookPlace); }
    void StepFailed() override { target_.StepFailed(); }

private:
    RunHost& target_;
};

} // namespace mirvex
