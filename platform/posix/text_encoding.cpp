/*
 * Turns one code point at a time into GBK bytes through an iconv converter that the object holds
 * for its lifetime; without a converter, Encode gives empty text.
 */
#include "text_encoding.h"

#include <iconv.h>

namespace mirvex::platform {

namespace {

iconv_t AsIconv(void* handle) {
    return static_cast<iconv_t>(handle);
}

} // namespace

GbkEncoder::GbkEncoder() : converter_(::iconv_open("GBK", "UTF-32LE")) {}

GbkEncoder::~GbkEncoder() {
    // iconv_open reports failure as -1, not null, and such a value must not be closed.
    if (converter_ != reinterpret_cast<void*>(-1))
        ::iconv_close(AsIconv(converter_));
}

std::string GbkEncoder::Encode(char32_t character) {
    if (converter_ == reinterpret_cast<void*>(-1))
        return {};
    // Lowest byte first on any host, as UTF-32LE wants: U+4E2D becomes 2D 4E 00 00.
    char in[4] = {static_cast<char>(character & 0xff), static_cast<char>((character >> 8) & 0xff),
                  static_cast<char>((character >> 16) & 0xff),
                  static_cast<char>((character >> 24) & 0xff)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = sizeof in;
    std::size_t outLeft = sizeof out;
    ::iconv(AsIconv(converter_), nullptr, nullptr, nullptr, nullptr); // reset state
    if (::iconv(AsIconv(converter_), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
        return {};
    // iconv moved outPtr past what it wrote, so the distance is the length: 1 for 'A'.
    return std::string(out, static_cast<std::size_t>(outPtr - out));
}

// UTF-8 is the rule; a mark would only show as a stray character.
std::string TextFileStart() {
    return {};
}

} // namespace mirvex::platform
