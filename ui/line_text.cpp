#include "line_text.h"

#include "utf8.h"

#include <algorithm>

LineText::LineText(std::string_view bytes) {
    text_.reserve(static_cast<qsizetype>(bytes.size()));
    bytes_.reserve(bytes.size() + 1);
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        std::size_t length = mirvex::WellFormedUtf8Sequence(bytes, at, code);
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
    bytes_.push_back(static_cast<int>(bytes.size()));
}

int LineText::PositionAt(int byte) const {
    return static_cast<int>(std::lower_bound(bytes_.begin(), bytes_.end(), byte) - bytes_.begin());
}
