// UTF-8 (WTF-8) and UTF-16 at the boundary with the system, and the
// system's words for its error codes.

#include "wide_text.h"

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>

namespace mirvex::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes one character at `at`, advancing past it. A byte that starts no
// well-formed sequence is one U+FFFD. Surrogates encoded alone (the WTF-8
// form of a lone surrogate) are taken as they are.
char32_t DecodeOne(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    if (at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) {
            ++at;
            return kReplacement;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < least || value > 0x10FFFF) { // overlong, or beyond Unicode
        ++at;
        return kReplacement;
    }
    at += length;
    return value;
}

void AppendUtf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// FormatMessageW's words for `error` in `language`; empty when it has none.
std::wstring SystemWords(DWORD error, DWORD language, HMODULE from) {
    wchar_t* buffer = nullptr;
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
        (from != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
    const DWORD length = ::FormatMessageW(flags, from, error, language,
                                          reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring words;
    if (length != 0 && buffer != nullptr)
        words.assign(buffer, length);
    if (buffer != nullptr)
        ::LocalFree(buffer);
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                              words.back() == L' ' || words.back() == L'.'))
        words.pop_back();
    return words;
}

// The words in the user's own interface language where the system has
// them, else in the neutral one, else in any.
std::wstring WordsInUsersLanguage(DWORD error, HMODULE from) {
    const DWORD languages[] = {::GetUserDefaultUILanguage(),
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), 0};
    for (const DWORD language : languages) {
        std::wstring words = SystemWords(error, language, from);
        if (!words.empty())
            return words;
    }
    return {};
}

} // namespace

std::wstring Wide(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t value = DecodeOne(utf8, at);
        if (value < 0x10000) {
            out.push_back(static_cast<wchar_t>(value));
        } else {
            const char32_t offset = value - 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    return out;
}

std::string Narrow(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t at = 0; at < utf16.size(); ++at) {
        const char32_t unit = static_cast<char16_t>(utf16[at]);
        if (IsHighSurrogate(unit) && at + 1 < utf16.size() &&
            IsLowSurrogate(static_cast<char16_t>(utf16[at + 1]))) {
            const char32_t low = static_cast<char16_t>(utf16[++at]);
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else {
            AppendUtf8(out, unit); // a lone surrogate keeps its own three bytes
        }
    }
    return out;
}

std::string WinErrorText(unsigned long error) {
    const std::wstring words = WordsInUsersLanguage(error, nullptr);
    if (!words.empty())
        return Narrow(words);
    return "系统错误 " + std::to_string(error);
}

std::string NtStatusText(long status) {
    const ULONG error = ::RtlNtStatusToDosError(static_cast<NTSTATUS>(status));
    if (error != ERROR_MR_MID_NOT_FOUND)
        return WinErrorText(error);
    // No Win32 code for it: ntdll has words of its own for many.
    const std::wstring words =
        WordsInUsersLanguage(static_cast<DWORD>(status), ::GetModuleHandleW(L"ntdll.dll"));
    if (!words.empty())
        return Narrow(words);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(status));
    return std::string("系统错误 ") + hex;
}

} // namespace mirvex::platform
