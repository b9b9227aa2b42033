#include "rtf_document.h"

#include "hex_text.h"

#include "utf8.h"

#include <cstdint>

namespace mirvex {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendHexByte(std::string& out, unsigned char b) {
    out += "\\'";
    AppendHex(out, b, 2, HexCase::Lower);
}

// RTF's \u takes a signed 16-bit number.
void AppendUnicodeEscape(std::string& out, std::uint16_t unit) {
    out += "\\u";
    out += std::to_string(static_cast<std::int16_t>(unit));
}

// How many bytes the UTF-8 sequence led by `lead` declares; 0 for a byte
// that leads none.
std::size_t DeclaredLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// Whether the text from `at` on is the unfinished start of a sequence that
// the next piece may complete.
bool IsCutOffSequence(std::string_view text, std::size_t at) {
    const std::size_t declared = DeclaredLength(static_cast<unsigned char>(text[at]));
    if (declared <= 1 || at + declared <= text.size())
        return false;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return false;
    }
    return true;
}

} // namespace

RtfDocumentWriter::RtfDocumentWriter(std::string& out, int fontHalfPoints) : out_(out) {
    // The font name "宋体" in code page 936.
    out_ += "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang2052"
            "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n"
            "\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs";
    out_ += std::to_string(fontHalfPoints);
    out_ += ' ';
}

void RtfDocumentWriter::Add(std::string_view piece) {
    std::string joined;
    if (!carried_.empty()) {
        joined = std::move(carried_);
        carried_.clear();
        joined.append(piece);
        piece = joined;
    }
    std::size_t at = 0;
    while (at < piece.size()) {
        const char c = piece[at];
        if (c == '\n' || c == '\r') {
            if (!(c == '\n' && afterCarriageReturn_))
                out_ += "\\par\n";
            afterCarriageReturn_ = c == '\r';
            ++at;
            continue;
        }
        afterCarriageReturn_ = false;
        if (IsCutOffSequence(piece, at)) {
            carried_.assign(piece.substr(at));
            return;
        }
        char32_t code = 0;
        const std::size_t length = WellFormedUtf8Sequence(piece, at, code);
        at += length == 0 ? 1 : length;
        Character(length == 0 ? kReplacement : code);
    }
}

void RtfDocumentWriter::Finish() {
    // A character cut off at the very end is no character.
    for (std::size_t i = 0; i < carried_.size(); ++i)
        Character(kReplacement);
    carried_.clear();
    out_ += "}\n";
}

void RtfDocumentWriter::Character(char32_t c) {
    if (c < 0x80) {
        Ascii(static_cast<char>(c));
        return;
    }
    if (c > 0xFFFF) {
        // Outside the basic plane: a surrogate pair, each half with '?'.
        SetFallbackLength(1);
        const char32_t v = c - 0x10000;
        AppendUnicodeEscape(out_, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
        out_ += '?';
        AppendUnicodeEscape(out_, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
        out_ += '?';
        return;
    }
    const std::string fallback = gbk_.Encode(c);
    SetFallbackLength(fallback.empty() ? 1 : fallback.size());
    AppendUnicodeEscape(out_, static_cast<std::uint16_t>(c));
    if (fallback.empty()) {
        out_ += '?';
        return;
    }
    for (const char b : fallback)
        AppendHexByte(out_, static_cast<unsigned char>(b));
}

void RtfDocumentWriter::Ascii(char c) {
    switch (c) {
    case '\\':
    case '{':
    case '}':
        out_ += '\\';
        out_ += c;
        return;
    case '\t':
        out_ += "\\tab ";
        return;
    default:
        break;
    }
    if (c < 0x20 || c == 0x7F)
        AppendHexByte(out_, static_cast<unsigned char>(c));
    else
        out_ += c;
}

// \ucN: how many fallback bytes follow each \u, for readers that skip
// Unicode escapes.
void RtfDocumentWriter::SetFallbackLength(std::size_t length) {
    if (length == fallbackLength_)
        return;
    out_ += "\\uc" + std::to_string(length) + ' ';
    fallbackLength_ = length;
}

} // namespace mirvex
