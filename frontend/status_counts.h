#pragma once

#include <cstdint>
#include <string>

namespace mirvex::frontend {

// What a run has done so far: the file pairs compared, the copies that took
// place, and the steps that could not be done (copies included).
struct RunCounts {
    std::int64_t compared = 0;
    std::int64_t copied = 0;
    std::int64_t failed = 0;
};

// The counts as the status bar shows them, always exact: "比较52,318 复制1,204
// 失败0". Once any of them has five digits or more, all three are grouped in
// threes by commas, so that they read alike. `spaced` puts a blank between
// the parts; a panel too narrow for that shows them without (the words
// between the numbers keep them apart), and cuts that short only as a last
// resort.
std::string RunCountsText(const RunCounts& counts, bool spaced);

// The exact counts in a full sentence, for the panel's tool tip.
std::string RunCountsSentence(const RunCounts& counts);

// The status bar's words: the state panel's, and the counts panel's before
// the first run and after the log is cleared.
std::string RunningText();
std::string ReadyText();
std::string StoppedText();
std::string IdleText();
std::string StoppingText();

} // namespace mirvex::frontend
