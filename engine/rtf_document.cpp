#include "rtf_document.h"

#include "text_encoding.h"
#include "utf8.h"

#include <cstdint>

namespace mirvex {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at `at` and moves past it; a byte that starts
// no well-formed sequence yields U+FFFD and moves one byte on.
char32_t NextCharacter(const std::string& text, std::size_t& at) {
    char32_t code = 0;
    const std::size_t length = WellFormedUtf8Sequence(text, at, code);
    at += length == 0 ? 1 : length;
    return length == 0 ? kReplacement : code;
}

void AppendHexByte(std::string& out, unsigned char b) {
    static const char kDigits[] = "0123456789abcdef";
    out += "\\'";
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
}

// RTF's \u takes a signed 16-bit number.
void AppendUnicodeEscape(std::string& out, std::uint16_t unit) {
    out += "\\u";
    out += std::to_string(static_cast<std::int16_t>(unit));
}

class RtfWriter {
public:
    explicit RtfWriter(std::string& out) : out_(out) {}

    void Character(char32_t c) {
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

private:
    void Ascii(char c) {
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
        case '\r':
            return; // a line ends at '\n' alone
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
    void SetFallbackLength(std::size_t length) {
        if (length == fallbackLength_)
            return;
        out_ += "\\uc" + std::to_string(length) + ' ';
        fallbackLength_ = length;
    }

    std::string& out_;
    platform::GbkEncoder gbk_;
    std::size_t fallbackLength_ = 1;
};

} // namespace

std::string RtfDocumentOf(const std::string& text, int fontHalfPoints) {
    std::string out;
    out.reserve(text.size() * 2 + 256);
    // The font name "宋体" in code page 936.
    out += "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang2052"
           "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n"
           "\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs";
    out += std::to_string(fontHalfPoints);
    out += ' ';

    RtfWriter writer(out);
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            out += "\\par\n";
            ++at;
            continue;
        }
        writer.Character(NextCharacter(text, at));
    }
    out += "}\n";
    return out;
}

} // namespace mirvex
