#include "log_text.h"

#include "hex_text.h"

#include "utf8.h"

namespace mirvex {

namespace {

bool IsUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Printable ASCII other than the backslash: shown as it is, whatever
// follows.
bool IsPlainAscii(char c) {
    return c >= 0x20 && c < 0x7F && c != '\\';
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
    out.append("\\x");
    AppendHex(out, value, 2);
}

void AppendCodeEscape(std::string& out, char32_t code) {
    out.append("\\u");
    AppendHex(out, code, 4);
}

// What the backslash at `at` starts: text that reads as an escape ("x" and
// two upper-case hex digits, or "u" and four), plain text, or, where the
// text ends first, what the bytes after it will tell.
enum class AfterBackslash { Escape, Plain, Open };

AfterBackslash WhatBackslashStarts(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size())
        return AfterBackslash::Open;
    std::size_t digits = 0;
    switch (text[at + 1]) {
    case 'x':
        digits = 2;
        break;
    case 'u':
        digits = 4;
        break;
    default:
        return AfterBackslash::Plain;
    }
    for (std::size_t i = at + 2; i < at + 2 + digits; ++i) {
        if (i >= text.size())
            return AfterBackslash::Open;
        if (!IsUpperHexDigit(text[i]))
            return AfterBackslash::Plain;
    }
    return AfterBackslash::Escape;
}

// Whether the byte at `at` leads a UTF-8 sequence that the text cuts short:
// the bytes after the text may still complete it.
bool CutShort(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xC0 && lead < 0xE0   ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF8 ? 4
                                                             : 0;
    if (at + length <= text.size())
        return false;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return false;
    }
    return true;
}

// Appends the escape of `text` to `out`. With `stopWhereOpen`, stops before
// the first byte whose escape the bytes after the text could change (only
// the last few bytes can be such), and gives where it stopped: the text's
// size when nothing is open. The escape never looks back, so the escape of
// the text with more bytes behind it is what was appended, followed by the
// escape of the rest and those bytes.
std::size_t AppendEscape(std::string& out, std::string_view text, bool stopWhereOpen) {
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        // Printable ASCII, most of every path, is copied a run at a time.
        std::size_t plain = at;
        while (plain < size && IsPlainAscii(text[plain]))
            ++plain;
        out.append(text.data() + at, plain - at);
        at = plain;
        if (at == size)
            break;
        if (text[at] == '\\') {
            const AfterBackslash after = WhatBackslashStarts(text, at);
            if (after == AfterBackslash::Open && stopWhereOpen)
                return at;
            if (after == AfterBackslash::Escape)
                AppendByteEscape(out, '\\');
            else
                out.push_back('\\');
            ++at;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = WellFormedUtf8Sequence(text, at, code);
        if (length == 0) {
            if (stopWhereOpen && CutShort(text, at))
                return at;
            AppendByteEscape(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (IsControl(code))
            AppendByteEscape(out, static_cast<unsigned>(code));
        else if (BreaksLineOrDirection(code))
            AppendCodeEscape(out, code);
        else
            out.append(text.data() + at, length);
        at += length;
    }
    return size;
}

} // namespace

std::string EscapeForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscape(out, text, false);
    return out;
}

void AppendEscapedForLog(std::string& out, std::string_view text) {
    AppendEscape(out, text, false);
}

EscapedFolder::EscapedFolder(std::string_view folder) {
    settled_.reserve(folder.size());
    open_ = folder.substr(AppendEscape(settled_, folder, true));
}

void EscapedFolder::AppendPath(std::string& out, std::string_view name,
                               std::string_view escapedName) const {
    out.append(settled_);
    if (open_.empty()) {
        out.append(escapedName);
        return;
    }
    std::string rest = open_;
    rest.append(name);
    AppendEscape(out, rest, false);
}

void EscapedFolder::AppendFolder(std::string& out) const {
    out.append(settled_);
    AppendEscape(out, open_, false);
}

} // namespace mirvex
