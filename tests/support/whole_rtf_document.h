#pragma once

// The Rich Text Format document that a saved log of `text` is, made at once
// by the same writer that a saved log feeds piece by piece.

#include <string>

namespace mirvex::test {

std::string RtfDocumentOf(const std::string& text, int fontHalfPoints = 18);

} // namespace mirvex::test
