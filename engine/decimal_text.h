#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace mirvex {

// Appends `value` in decimal digits, at least `minDigits` of them (zeros in
// front), after a minus sign when it is negative: -5 with four digits is
// "-0005". Every value of the type, its limits included, is written whole.
inline void AppendDecimal(std::string& out, std::int64_t value, int minDigits = 1) {
    // The magnitude in unsigned form, which also holds that of the lowest
    // value.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char digits[20];
    const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const auto count = static_cast<int>(end - digits);
    if (value < 0)
        out.push_back('-');
    if (count < minDigits)
        out.append(static_cast<std::size_t>(minDigits - count), '0');
    out.append(digits, static_cast<std::size_t>(count));
}

} // namespace mirvex
