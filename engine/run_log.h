#pragma once

#include <string>

namespace mirvex {

class RunLog;

// The line break of the log. Blocks join their lines with it.
inline constexpr char kLineBreak = '\n';

// Appends one block to the log, whole, by the log's placement rule:
//  1. when the log is empty or ends in a line break, the block and one line
//     break after it;
//  2. otherwise (the user typed at the end of the pane) one line break and
//     the block after it, with no line break behind.
// The block is taken by value: a caller that moves its block in pays for no
// copy.
void AppendBlock(RunLog& log, std::string block);

// The same for a block put together in a buffer that the caller reuses from
// block to block: the line break is added in the buffer itself, which keeps
// its room for the next block and is to be cleared before it.
void AppendBlockFromBuffer(RunLog& log, std::string& block);

} // namespace mirvex
