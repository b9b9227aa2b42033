#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirvex {

// The length of the well-formed UTF-8 sequence that starts at byte `at` of
// `bytes`, with its code point in `code`; 0 when the byte there starts none
// (a stray continuation byte, a truncated, overlong or surrogate sequence).
std::size_t WellFormedUtf8Sequence(std::string_view bytes, std::size_t at, char32_t& code);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code);

} // namespace mirvex
