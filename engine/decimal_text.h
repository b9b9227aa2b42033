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
    // Most numbers of a date text have one or two digits.
    if (value >= 0 && magnitude < 100 && minDigits <= 2) {
        const char two[] = {static_cast<char>('0' + magnitude / 10),
                            static_cast<char>('0' + magnitude % 10)};
        if (magnitude >= 10 || minDigits == 2)
            out.append(two, 2);
        else
            out.push_back(two[1]);
        return;
    }
    char text[21]; // the sign and 20 digits
    char* const digits = value < 0 ? text + 1 : text;
    text[0] = '-';
    char* const end = std::to_chars(digits, text + sizeof text, magnitude).ptr;
    const auto count = static_cast<int>(end - digits);
    if (count >= minDigits) {
        out.append(text, static_cast<std::size_t>(end - text));
        return;
    }
    out.append(text, static_cast<std::size_t>(digits - text));
    out.append(static_cast<std::size_t>(minDigits - count), '0');
    out.append(digits, static_cast<std::size_t>(count));
}

} // namespace mirvex
