#include "error_text.h"

namespace mirvex {

std::string ErrorReportText(const std::string& message) {
    // An empty message has no last character to look at: it stays empty.
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.')
        return message;
    return message + ".";
}

} // namespace mirvex
