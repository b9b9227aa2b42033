#include "text_encoding.h"

#include <windows.h>

namespace mirvex::platform {

namespace {

constexpr UINT kGbk = 936;

} // namespace

// The system converts on each call; there is nothing to hold open.
GbkEncoder::GbkEncoder() : converter_(nullptr) {}

GbkEncoder::~GbkEncoder() = default;

std::string GbkEncoder::Encode(char32_t character) {
    // Surrogates are no characters, and nothing lies beyond U+10FFFF.
    if ((character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF)
        return {};
    wchar_t units[2];
    int count = 1;
    if (character < 0x10000) {
        units[0] = static_cast<wchar_t>(character);
    } else {
        const char32_t offset = character - 0x10000;
        units[0] = static_cast<wchar_t>(0xD800 + (offset >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + (offset & 0x3FF));
        count = 2;
    }
    // No best-fit character stands in for one GBK lacks ("a" for "ä"): the
    // default character is used instead, and the system says so.
    char out[8];
    BOOL usedDefault = FALSE;
    const int length = ::WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, units, count, out,
                                             sizeof out, nullptr, &usedDefault);
    if (length <= 0 || usedDefault)
        return {};
    return std::string(out, static_cast<std::size_t>(length));
}

// Without the mark, Notepad and other programs may read UTF-8 in the
// local code page.
std::string TextFileStart() {
    return "\xEF\xBB\xBF";
}

} // namespace mirvex::platform
