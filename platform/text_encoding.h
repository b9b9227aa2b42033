#pragma once

#include <string>

namespace mirvex::platform {

// Converts one Unicode character to the Chinese (GBK, code page 936)
// encoding. Holds the converter open for its whole life; one per document.
class GbkEncoder {
public:
    GbkEncoder();
    ~GbkEncoder();
    GbkEncoder(const GbkEncoder&) = delete;
    GbkEncoder& operator=(const GbkEncoder&) = delete;

    // The character's bytes; empty when GBK has no such character.
    std::string Encode(char32_t character);

private:
    void* converter_;
};

// What starts a UTF-8 text file that the program writes (a saved log):
// the byte-order mark where the system's own programs need it to tell UTF-8
// from the local code page (Windows), nothing elsewhere.
std::string TextFileStart();

} // namespace mirvex::platform
