/*
 * Routes each text and count to the program's host or into the batch, by whether a copy waits at
 * that moment. What comes after a waiting copy must queue behind it, or the log would run ahead of
 * that copy's report.
 */
#include "batching_host.h"

namespace mirvex {

BatchingHost::BatchingHost(RunHost& host, std::size_t copiesPerFlush)
    : ForwardingHost(host), host_(host), batch_(host, copiesPerFlush), log_(host, batch_) {
    SetJournal(host.Journal());
    SetDryRun(host.DryRun());
    SetBatch(&batch_);
    host_.SetBatch(&batch_);
}

BatchingHost::~BatchingHost() {
    // The batch is destroyed with this object, so the host must drop its pointer first. Nothing is
    // committed here.
    host_.SetBatch(nullptr);
}

void BatchingHost::Commit() {
    if (batch_.Waiting())
        batch_.Commit();
}

void BatchingHost::Yield() {
    if (batch_.Due())
        batch_.Commit();
    host_.Yield();
}

void BatchingHost::PairCompared() {
    if (batch_.Waiting())
        batch_.HoldPairCompared();
    else
        host_.PairCompared();
}

void BatchingHost::CopyFinished(bool tookPlace) {
    if (batch_.Waiting())
        batch_.HoldCopyFinished(tookPlace);
    else
        host_.CopyFinished(tookPlace);
}

void BatchingHost::StepFailed() {
    if (batch_.Waiting())
        batch_.HoldStepFailed();
    else
        host_.StepFailed();
}

bool BatchingHost::HeldLog::AtLineStart() const {
    // Where the program's log would stand once what is held back is in it.
    return batch_.Waiting() ? batch_.HeldAtLineStart() : host_.Log().AtLineStart();
}

void BatchingHost::HeldLog::AppendText(const std::string& text) {
    if (batch_.Waiting())
        batch_.HoldText(text);
    else
        host_.Log().AppendText(text);
}

void BatchingHost::HeldLog::ClearLog() {
    // Held text goes into the log before the clearing; otherwise it would turn up in the cleared
    // log later.
    batch_.Commit();
    host_.Log().ClearLog();
}

} // namespace mirvex
