// On Windows a console shows UTF-16 written by WriteConsoleW; the bytes of
// stdio would be read in the console's code page. A file or a pipe takes
// the UTF-8 bytes as they are, without stdio's "\r\n" for "\n", so that
// the log is the same bytes on every system.

#include "console_output.h"

#include "wide_text.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <string>

namespace mirvex::platform {

namespace {

HANDLE HandleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

// The first bytes of a character that a stream's last text cut off.
std::string& CutOff(std::FILE* stream) {
    static std::string output, error;
    return stream == stderr ? error : output;
}

// How many bytes at the end of `text` start a character they do not
// finish.
std::size_t UnfinishedTail(std::string_view text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: the start lies further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

bool WriteToConsole(HANDLE console, std::wstring_view text) {
    // Old consoles take a limited amount at once.
    constexpr std::size_t kPiece = 8192;
    while (!text.empty()) {
        std::size_t piece = std::min(text.size(), kPiece);
        if (piece < text.size() && text[piece - 1] >= 0xD800 && text[piece - 1] <= 0xDBFF)
            --piece; // a surrogate pair stays together
        DWORD written = 0;
        if (!::WriteConsoleW(console, text.data(), static_cast<DWORD>(piece), &written, nullptr) ||
            written == 0)
            return false;
        text.remove_prefix(written);
    }
    return true;
}

} // namespace

void PrepareStandardStreams() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool WriteText(std::FILE* stream, std::string_view text) {
    const HANDLE handle = HandleOf(stream);
    if (!IsConsole(handle))
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    std::string& cutOff = CutOff(stream);
    std::string whole = cutOff;
    whole.append(text);
    const std::size_t tail = UnfinishedTail(whole);
    cutOff = whole.substr(whole.size() - tail);
    whole.resize(whole.size() - tail);
    // Whatever stdio still holds comes first.
    return std::fflush(stream) == 0 && WriteToConsole(handle, Wide(whole));
}

std::string ReadingRedirectedOutput() {
    return "Output to a file or a pipe is UTF-8, byte for byte. To read such a file in\n"
           "cmd, run chcp 65001 first; or give --save-log=FILE.txt, which starts with\n"
           "the byte-order mark that Notepad and other programs read UTF-8 by.\n";
}

} // namespace mirvex::platform
