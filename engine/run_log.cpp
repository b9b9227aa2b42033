/*
 * Appends a block to the log with one line break, behind or in front depending on where the log
 * ends.
 */
#include "run_log.h"

#include "run_host.h"

namespace mirvex {

void AppendBlock(RunLog& log, std::string block) {
    AppendBlockFromBuffer(log, block);
}

void AppendBlockFromBuffer(RunLog& log, std::string& block) {
    if (log.AtLineStart())
        block.push_back(kLineBreak);
    else
        block.insert(block.begin(), kLineBreak);
    log.AppendText(block);
}

} // namespace mirvex
