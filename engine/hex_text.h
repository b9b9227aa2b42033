#pragma once

// Numbers written as hexadecimal digits, the way the log's escapes, the
// journal's fields and the saved document's bytes all write them.

#include <string>

namespace mirvex {

enum class HexCase { Upper, Lower };

// Appends the `digits` lowest hexadecimal digits of `value`, highest first.
inline void AppendHex(std::string& out, unsigned long value, int digits,
                      HexCase letters = HexCase::Upper) {
    const char* const set = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(set[(value >> shift) & 0x0F]);
}

} // namespace mirvex
