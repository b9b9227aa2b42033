#include "log_text.h"

#include "utf8.h"

namespace mirvex {

namespace {

bool IsUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

void AppendEscape(std::string& out, unsigned value) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[(value >> 4) & 0x0F];
    out += kDigits[value & 0x0F];
}

// Whether the backslash at `at` starts text that reads as an escape.
bool StartsEscape(std::string_view text, std::size_t at) {
    return at + 3 < text.size() && text[at + 1] == 'x' && IsUpperHexDigit(text[at + 2]) &&
           IsUpperHexDigit(text[at + 3]);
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
            AppendEscape(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (IsControl(code))
            AppendEscape(out, static_cast<unsigned>(code));
        else if (code == '\\' && StartsEscape(text, at))
            AppendEscape(out, '\\');
        else
            out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

} // namespace mirvex
