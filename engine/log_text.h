#pragma once

#include <string>
#include <string_view>

namespace mirvex {

// A file's name or path as the log shows it, so that no name can forge a
// log line, reorder the text around it or steer a terminal:
// - every control character (U+0000-U+001F, U+007F-U+009F) and every byte
//   that is not part of well-formed UTF-8 is written "\x" and two upper-case
//   hex digits (the character's code, or the byte);
// - the line and paragraph separators (U+2028, U+2029) and the bidirectional
//   controls (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) are
//   written "\u" and four upper-case hex digits (U+202E as "\u202E");
// - a backslash that would otherwise read as such an escape is written
//   "\x5C". Only what the escapes themselves are made of counts as one:
//   "x" and two, or "u" and four, upper-case hex digits. So "\u202E" and
//   "\u0041" in a name show as "\x5Cu202E" and "\x5Cu0041", while
//   "\u202e", "\xab" and "\u20E" stay as they are.
// All else, Chinese text included, stays as it is.
std::string EscapeForLog(std::string_view text);

// The same, appended to `out`.
void AppendEscapedForLog(std::string& out, std::string_view text);

// A folder's path as the log shows it, worked out once for all the entries
// in the folder: AppendPath gives EscapeForLog(folder + name) without
// escaping the folder's path again. How a byte is shown can depend on the
// bytes after it (a backslash before "x41", a UTF-8 sequence cut short), so
// the few bytes at the end of the folder's path that a name could still
// change are kept as they are and escaped together with each name. A path
// ending in a separator has none.
class EscapedFolder {
public:
    explicit EscapedFolder(std::string_view folder = {});

    // Appends EscapeForLog(folder + name). `escapedName` is
    // EscapeForLog(name), worked out once for both sides of a pair.
    void AppendPath(std::string& out, std::string_view name, std::string_view escapedName) const;
    // Appends EscapeForLog(folder).
    void AppendFolder(std::string& out) const;

private:
    std::string settled_; // shown, as no following byte can change it
    std::string open_;    // the folder's last bytes, as they are
};

} // namespace mirvex
