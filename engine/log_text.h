#pragma once

#include <string>
#include <string_view>

namespace mirvex {

// A file's name or path as the log shows it, so that no name can forge a
// log line or steer a terminal: every control character (U+0000-U+001F,
// U+007F-U+009F) and every byte that is not part of well-formed UTF-8 is
// written "\x" and two upper-case hex digits (the character's code, or the
// byte), and a backslash that would otherwise read as such an escape is
// written "\x5C". All else, Chinese text included, stays as it is.
std::string EscapeForLog(std::string_view text);

} // namespace mirvex
