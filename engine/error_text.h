#pragma once

#include <string>

namespace mirvex {

// The text of the standard error report: the error's message, with a full
// stop added unless it already ends in a full stop or in a character that
// sorts before it (such as '!' or a blank). An empty message stays empty.
std::string ErrorReportText(const std::string& message);

} // namespace mirvex
