#pragma once

// Text for the user on the program's standard output and error. The
// program's text is UTF-8: to a file or a pipe it goes as these very bytes,
// and to a console as the characters they are, whatever the console's own
// encoding.

#include <cstdio>
#include <string>
#include <string_view>

namespace mirvex::platform {

// Readies standard output and error for WriteText, before anything is
// written to them.
void PrepareStandardStreams();

// Writes `text` to `stream` (stdout or stderr), through the stream's buffer
// where it goes to a file or a pipe. A character cut between two calls is
// written whole with the second. False when it could not be written.
bool WriteText(std::FILE* stream, std::string_view text);

// How to read the program's output once it went to a file, for the help
// text: lines ending in a line break, or nothing where the system's own
// programs read UTF-8 as it is.
std::string ReadingRedirectedOutput();

} // namespace mirvex::platform
