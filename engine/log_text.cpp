#include "log_text.h"

#include "utf8.h"

namespace mirvex {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Characters that break a line or turn the direction of the text around
// them, written "\u" and four upper-case hex digits: the line and paragraph
// separators (U+2028, U+2029) and the bidirectional controls (U+061C, U+200E,
// U+200F, U+202A-U+202E, U+2066-U+2069). U+2028-U+202E is one run.
bool BreaksLineOrDirection(char32_t code) {
    return code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

void AppendByteEscape(std::string& out, unsigned value) {
    out += "\\x";
    out += kHexDigits[(value >> 4) & 0x0F];
    out += kHexDigits[value & 0x0F];
}

void AppendCodeEscape(std::string& out, char32_t code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHexDigits[(code >> shift) & 0x0F];
}

bool UpperHexDigitsFollow(std::string_view text, std::size_t from, std::size_t count) {
    if (text.size() - from < count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsUpperHexDigit(text[from + i]))
            return false;
    }
    return true;
}

// Whether the backslash at `at` starts text that reads as an escape: "x" and
// two upper-case hex digits, or "u" and four.
bool StartsEscape(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size())
        return false;
    switch (text[at + 1]) {
    case 'x':
        return UpperHexDigitsFollow(text, at + 2, 2);
    case 'u':
        return UpperHexDigitsFollow(text, at + 2, 4);
    default:
        return false;
    }
}

} // namespace

std::string EscapeForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // Printable ASCII, most of every path, stands as it is.
        const char c = text[at];
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(c);
            ++at;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = WellFormedUtf8Sequence(text, at, code);
        if (length == 0) {
            AppendByteEscape(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (IsControl(code))
            AppendByteEscape(out, static_cast<unsigned>(code));
        else if (BreaksLineOrDirection(code))
            AppendCodeEscape(out, code);
        else if (code == '\\' && StartsEscape(text, at))
            AppendByteEscape(out, '\\');
        else
            out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

} // namespace mirvex
