#pragma once

#include "date_text.h"
#include "run_settings.h"

#include <cstddef>
#include <optional>
#include <string>

namespace mirvex {

class CopyBatch;
class RunJournal;

// The results pane as the engine sees it: a growing text. The placement of
// each block is decided by AppendBlock (run_log.h), never by the host.
class RunLog {
public:
    virtual ~RunLog() = default;
    // True when the log is empty or its text ends in a line break.
    virtual bool AtLineStart() const = 0;
    // Adds text at the very end, as it stands.
    virtual void AppendText(const std::string& text) = 0;
    // Removes all text.
    virtual void ClearLog() = 0;
};

// The most threads a walk's look-ahead runs: enough to keep a disk's queue
// full when its cache is cold. While the cache answers, it runs fewer.
inline constexpr unsigned kLookAheadThreads = 8;

// The most copies of a folder run that wait for one another, so that what
// their changes depend on reaches the disk with one flush for all (see
// copy_batch.h). Enough to make the flushes few against the copies; few
// enough that the log and the window's progress move on several times a
// second.
inline constexpr std::size_t kCopiesPerFlush = 64;

// Everything the engine needs from the program that runs it: the window, the
// command-line front end or a test. Each setting is read at the moment the
// engine needs it, so a change made between two reads applies from the next
// read on.
class RunHost {
public:
    virtual ~RunHost() = default;

    // The two paths as the user gave them; read once at the start of a run.
    virtual std::string Path1() = 0;
    virtual std::string Path2() = 0;

    // Run settings: the choice of each radio group (none when it has no
    // choice to give), and whether each check box is ticked. The setting
    // types share the functions' names, hence the namespace in front.
    virtual std::optional<mirvex::RunScope> RunScope() = 0;
    virtual bool TwoWay() = 0; // second pass from side 2 to side 1
    virtual bool IncludeSubfolders() = 0;
    virtual bool AutoCreateFolders() = 0;
    virtual std::optional<mirvex::ComparisonMethod> ComparisonMethod() = 0;
    virtual std::optional<mirvex::SyncMethod> SyncMethod() = 0;
    virtual bool AutoSync() = 0;
    // Whether the run may change anything: false for a dry run, which
    // compares and reports as usual but copies no file, creates no folder
    // and clears no temporary file. The run command reads it at the start:
    // a run that starts as a dry run keeps no journal, so it stays one to
    // its end (see MayChange). Otherwise it is read again at every change
    // the run is about to make.
    virtual bool ChangesAllowed() { return true; }
    // Whether a file that a copy replaces goes to the user's trash (true) or
    // is deleted.
    virtual bool KeepReplacedFiles() { return true; }
    // How many threads list and look up folders ahead of a folder walk (see
    // look_ahead.h); with none, the walk does everything itself. Read when a
    // walk starts.
    virtual unsigned LookAheadThreads() { return kLookAheadThreads; }
    // How many copies of a folder run may wait for one another to share a
    // flush to the disk (see copy_batch.h); 1 makes each copy on its own.
    // Read when a run starts.
    virtual std::size_t CopiesPerFlush() { return kCopiesPerFlush; }

    // The user's regional settings as they stand now, for date texts. The
    // engine reads them at every pair it dates and keeps nothing.
    virtual const DateTextSettings& RegionalSettings() = 0;

    virtual RunLog& Log() = 0;

    virtual bool StopRequested() = 0;
    virtual void SetStopRequested(bool requested) = 0;

    // Lets the front end handle whatever input is pending, without waiting.
    virtual void Yield() = 0;

    // The Run command's availability (the window's Run button).
    virtual void SetRunEnabled(bool enabled) = 0;

    // Told after every file pair the engine has compared.
    virtual void PairCompared() {}
    // Told after every copy the engine asked for, whether it took place.
    virtual void CopyFinished(bool tookPlace) { (void)tookPlace; }
    // Told of every other step the run meant to take and could not: a folder
    // not listed or not created, a file not replaced, a change not undone.
    virtual void StepFailed() {}

    // The journal of the run in progress, where each change is noted so
    // that the run can be undone; the run command sets it for the length of
    // a run, and it is null at any other time.
    RunJournal* Journal() const { return journal_; }
    void SetJournal(RunJournal* journal) { journal_ = journal; }

    // Asked before every change: never during a run that started as a dry
    // run, whose changes no journal would note; otherwise ChangesAllowed.
    bool MayChange() { return !dryRun_ && ChangesAllowed(); }
    // Set by the run command for the length of a dry run.
    void SetDryRun(bool dryRun) { dryRun_ = dryRun; }
    bool DryRun() const { return dryRun_; }

    // Where a folder run's copies wait for one another, when they do; the
    // run command sets it for the length of a folder run.
    CopyBatch* Batch() const { return batch_; }
    void SetBatch(CopyBatch* batch) { batch_ = batch; }

private:
    RunJournal* journal_ = nullptr;
    CopyBatch* batch_ = nullptr;
    bool dryRun_ = false;
};

} // namespace mirvex
