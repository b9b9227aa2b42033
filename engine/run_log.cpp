#include "run_log.h"

#include "run_host.h"

namespace mirvex {

void AppendBlock(RunLog& log, std::string block) {
    if (log.AtLineStart())
        block.push_back(kLineBreak);
    else
        block.insert(block.begin(), kLineBreak);
    log.AppendText(block);
}

bool EndsAtLineStart(const std::string& text) {
    return text.empty() || text.back() == kLineBreak;
}

} // namespace mirvex
