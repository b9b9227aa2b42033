#pragma once

#include "text_encoding.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace mirvex {

// The run log as one Rich Text Format document: code page 936 declared, the
// pane's font "宋体" (GB2312 character set) at the pane's size, every line
// of the text as its own paragraph, in order. A line ends at '\n', at '\r'
// or at the pair "\r\n", so that no character of the text is lost. Text
// beyond ASCII is written as Unicode escapes with a GBK fallback, so that
// readers with and without Unicode support show it; characters GBK lacks
// keep their Unicode escape. The text is UTF-8; bytes that are not valid
// UTF-8 show as U+FFFD.
//
// The document is written as the text comes, piece by piece, into `out`:
// the opening at construction, each piece as it is added, the closing at
// Finish. A piece may end anywhere, even inside a character.
class RtfDocumentWriter {
public:
    RtfDocumentWriter(std::string& out, int fontHalfPoints = 18);
    void Add(std::string_view piece);
    void Finish();

private:
    void Character(char32_t c);
    void Ascii(char c);
    void SetFallbackLength(std::size_t length);

    std::string& out_;
    platform::GbkEncoder gbk_;
    std::size_t fallbackLength_ = 1;
    // The start of a character that the last piece cut off.
    std::string carried_;
    // The last piece ended in '\r': a '\n' that follows ends no other line.
    bool afterCarriageReturn_ = false;
};

} // namespace mirvex
