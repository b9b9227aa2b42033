#pragma once

#include <string>
#include <vector>

namespace mirvex::platform {

// Takes a command line apart as the C runtime does (the program's name up
// to its first blank outside quotes; then blanks outside quotes separate,
// 2n backslashes and a quote are n backslashes and a quote that opens or
// closes, 2n+1 and a quote are n backslashes and a quote, other backslashes
// are themselves), with one change for paths: inside quotes, backslashes
// and a quote that is followed by a blank or the end of the line are the
// backslashes as typed and the closing quote. "C:\新 备份\" is then the
// folder C:\新 备份\ rather than a path that runs on into the next
// argument. The program's name is not among the arguments returned.
std::vector<std::wstring> SplitCommandLine(const std::wstring& line);

} // namespace mirvex::platform
