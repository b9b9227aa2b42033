#pragma once

#include <string>

namespace mirvex {

// The run log as one Rich Text Format document: code page 936 declared, the
// pane's font "宋体" (GB2312 character set) at the pane's size, every line
// of the text (lines end at '\n') as its own paragraph, in order. Text
// beyond ASCII is written as Unicode escapes with a GBK fallback, so that
// readers with and without Unicode support show it; characters GBK lacks
// keep their Unicode escape. `text` is UTF-8; bytes that are not valid UTF-8
// show as U+FFFD.
std::string RtfDocumentOf(const std::string& text, int fontHalfPoints = 18);

} // namespace mirvex
