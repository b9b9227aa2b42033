// On POSIX systems a console takes UTF-8 bytes as a file does.

#include "console_output.h"

namespace mirvex::platform {

void PrepareStandardStreams() {}

bool WriteText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

std::string ReadingRedirectedOutput() {
    return {};
}

} // namespace mirvex::platform
