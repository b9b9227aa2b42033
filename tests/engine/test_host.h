#pragma once

#include "run_host.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvex::test {

// The results pane as a string.
class StringLog : public RunLog {
public:
    bool AtLineStart() const override { return text.empty() || text.back() == '\n'; }
    void AppendText(const std::string& added) override;
    void ClearLog() override { text.clear(); }

    std::string text;
    // Makes AppendText throw once the text would grow beyond this size.
    std::size_t failBeyond = std::string::npos;
};

unsigned DefaultLookAheadThreads();

// A host whose settings a test sets, and may change between two reads, and
// which records when the engine read what.
class TestHost : public RunHost {
public:
    std::string path1, path2;
    std::optional<mirvex::RunScope> runScope = mirvex::RunScope::Folders;
    bool twoWay = true;
    bool includeSubfolders = true;
    bool autoCreateFolders = true;
    std::optional<mirvex::ComparisonMethod> comparisonMethod = mirvex::ComparisonMethod::BySize;
    std::optional<mirvex::SyncMethod> syncMethod = mirvex::SyncMethod::NewerOrLargerWins;
    bool autoSync = true;
    bool keepReplacedFiles = true;
    bool changesAllowed = true;
    // The walk's look-ahead threads: as in the program, unless the tests
    // run with MIRVEX_TEST_LOOK_AHEAD_THREADS set (0 to walk alone).
    unsigned lookAheadThreads = DefaultLookAheadThreads();
    // Copies that share a flush, as in the program; 1 makes each copy at
    // once, for a test that looks at the files while the run goes on.
    std::size_t copiesPerFlush = kCopiesPerFlush;
    DateTextSettings regional;
    StringLog log;
    bool stopRequested = false;
    bool runEnabled = true;
    int yields = 0;
    int copiesDone = 0;
    int copiesFailed = 0;
    int stepsFailed = 0;
    int pairsCompared = 0;
    // Called at every yield, with its number (1 for the first).
    std::function<void(TestHost&, int)> onYield;
    // What the engine asked for, in order: setting names, "yield".
    std::vector<std::string> events;

    std::string Path1() override { return path1; }
    std::string Path2() override { return path2; }
    std::optional<mirvex::RunScope> RunScope() override { return Note("RunScope", runScope); }
    bool TwoWay() override { return Note("TwoWay", twoWay); }
    bool IncludeSubfolders() override { return Note("IncludeSubfolders", includeSubfolders); }
    bool AutoCreateFolders() override { return Note("AutoCreateFolders", autoCreateFolders); }
    std::optional<mirvex::ComparisonMethod> ComparisonMethod() override {
        return Note("ComparisonMethod", comparisonMethod);
    }
    std::optional<mirvex::SyncMethod> SyncMethod() override {
        return Note("SyncMethod", syncMethod);
    }
    bool AutoSync() override { return Note("AutoSync", autoSync); }
    bool KeepReplacedFiles() override { return Note("KeepReplacedFiles", keepReplacedFiles); }
    bool ChangesAllowed() override { return Note("ChangesAllowed", changesAllowed); }
    unsigned LookAheadThreads() override { return lookAheadThreads; }
    std::size_t CopiesPerFlush() override { return copiesPerFlush; }
    const DateTextSettings& RegionalSettings() override { return regional; }
    RunLog& Log() override { return log; }
    bool StopRequested() override { return stopRequested; }
    void SetStopRequested(bool requested) override { stopRequested = requested; }
    void Yield() override;
    void SetRunEnabled(bool enabled) override { runEnabled = enabled; }
    void PairCompared() override { ++pairsCompared; }
    void CopyFinished(bool tookPlace) override { ++(tookPlace ? copiesDone : copiesFailed); }
    void StepFailed() override { ++stepsFailed; }

private:
    template <typename T> T Note(const char* name, T value) {
        events.emplace_back(name);
        return value;
    }
};

// Settings that make date texts easy to read: 2014-5-3 9:05:08.
DateTextSettings PlainDateSettings();

} // namespace mirvex::test
