#include "run_log.h"

#include "run_host.h"

namespace mirvex {

std::string PlacedBlock(bool logAtLineStart, const std::string& block) {
    std::string placed;
    placed.reserve(block.size() + 1);
    if (logAtLineStart) {
        placed.append(block);
        placed.push_back(kLineBreak);
    } else {
        placed.push_back(kLineBreak);
        placed.append(block);
    }
    return placed;
}

void AppendBlock(RunLog& log, const std::string& block) {
    log.AppendText(PlacedBlock(log.AtLineStart(), block));
}

bool EndsAtLineStart(const std::string& text) {
    return text.empty() || text.back() == kLineBreak;
}

} // namespace mirvex
