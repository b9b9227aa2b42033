/*
 * Converts a line's UTF-8 to UTF-16, with a table giving the byte where each unit's character
 * starts. The constructor fills text and table in step, and PositionAt searches that table. The
 * static functions walk the raw bytes through CharacterAt and build neither. Both walks must split
 * bytes alike, or their counts would drift from the text's positions.
 */
#include "line_text.h"

#include "utf8.h"

#include <algorithm>

namespace {

// The next character of `bytes` at `at`: its length in bytes, and in UTF-16
// units (a byte of no well-formed sequence is one U+FFFD).
struct Character {
    std::size_t bytes;
    std::size_t units;
};

Character CharacterAt(std::string_view bytes, std::size_t at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80)
        return {1, 1};
    char32_t code = 0;
    const std::size_t length = mirvex::WellFormedUtf8Sequence(bytes, at, code);
    if (length == 0)
        return {1, 1};
    return {length, QChar::requiresSurrogates(code) ? std::size_t{2} : std::size_t{1}};
}

} // namespace

LineText::LineText(std::string_view bytes) {
    text_.reserve(static_cast<qsizetype>(bytes.size()));
    bytes_.reserve(bytes.size() + 1);
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        std::size_t length = mirvex::WellFormedUtf8Sequence(bytes, at, code);
        // Stepping one byte keeps the loop moving and lets a valid sequence start at the very next
        // byte.
        if (length == 0) {
            code = QChar::ReplacementCharacter;
            length = 1;
        }
        const auto byte = static_cast<int>(at);
        if (QChar::requiresSurrogates(code)) {
            // Both halves of a surrogate pair stand for the sequence's start.
            text_.append(QChar(QChar::highSurrogate(code)));
            text_.append(QChar(QChar::lowSurrogate(code)));
            bytes_.push_back(byte);
            bytes_.push_back(byte);
        } else {
            text_.append(QChar(static_cast<char16_t>(code)));
            bytes_.push_back(byte);
        }
        at += length;
    }
    // The closing entry gives position Length() a byte. Characters of 1, 2 and 4 bytes yield 0, 1,
    // 3, 3, 7.
    bytes_.push_back(static_cast<int>(bytes.size()));
}

int LineText::PositionAt(int byte) const {
    // Entries never decrease, so binary search works. In that table byte 3 gives position 2, the
    // pair's first half, and byte 2, inside a character, also gives 2.
    return static_cast<int>(std::lower_bound(bytes_.begin(), bytes_.end(), byte) - bytes_.begin());
}

std::size_t LineText::Utf16Length(std::string_view bytes) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const Character character = CharacterAt(bytes, at);
        at += character.bytes;
        units += character.units;
    }
    return units;
}

std::size_t LineText::ByteOfUtf16(std::string_view bytes, std::size_t units) {
    std::size_t at = 0;
    for (std::size_t counted = 0; at < bytes.size();) {
        const Character character = CharacterAt(bytes, at);
        // A position inside a surrogate pair stops at the pair's first byte: for one 4-byte
        // character, 1 unit gives 0 and 2 give 4.
        if (counted + character.units > units)
            break;
        counted += character.units;
        at += character.bytes;
    }
    return at;
}
