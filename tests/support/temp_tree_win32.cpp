// Temporary trees on Windows: the same as temp_tree.cpp, through the Win32
// calls where the standard library falls short (times to 100 ns, read-only
// files that must go too, paths of any length).

#include "temp_tree.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace mirvex::test {

namespace {

// Marks the bytes as UTF-8; a path built from plain char text would be read in the system's code
// page.
fs::path U8Path(const std::string& path) {
    return fs::path(std::u8string(path.begin(), path.end()));
}

// File times count steps of 100 ns, ten million to a second.
constexpr std::int64_t kTicksPerSecond = 10000000;
// The 134774 days between the two epochs, times 86400 seconds, times kTicksPerSecond.
constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;

// The path in the \\?\ form, '\' only, so that any length works.
std::wstring LongPath(const std::string& path) {
    std::wstring wide = U8Path(path).wstring();
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    if (wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    // The prefix also switches off relative paths, so the path is made absolute before it is
    // added.
    wide = fs::absolute(wide).wstring();
    // A network path takes another prefix: \\server\share\a becomes \\?\UNC\server\share\a, with
    // its first two backslashes cut off, while C:\t\a becomes \\?\C:\t\a.
    if (wide.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + wide.substr(2);
    return L"\\\\?\\" + wide;
}

// The way back from wide text to the UTF-8 strings that the tests use.
std::string Utf8(const std::wstring& wide) {
    const std::u8string text = fs::path(wide).u8string();
    return std::string(text.begin(), text.end());
}

// Removes everything at `path`, read-only files too, never through a
// reparse point (which goes itself, not what it leads to).
void RemoveAll(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // Windows refuses to delete an entry marked read-only, so the mark goes first.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::DeleteFileW(path.c_str());
        return;
    }
    // A real folder must be emptied before RemoveDirectoryW takes it; a folder link skips this
    // step and is removed as it is.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                // Following "." or ".." would bring the removal back to this folder or up out of
                // the tree.
                if (name != L"." && name != L"..")
                    RemoveAll(path + L"\\" + name);
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
    }
    ::RemoveDirectoryW(path.c_str());
}

} // namespace

TempTree::TempTree() : TempTree(fs::temp_directory_path().string()) {}

TempTree::TempTree(const std::string& parent) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        // The mask keeps 24 bits, so the suffix has exactly six digits: 31 becomes "00001f".
        std::snprintf(suffix, sizeof suffix, "%06x", random() & 0xFFFFFF);
        const fs::path folder = fs::path(parent) / ("mirvex-test-" + std::string(suffix));
        std::error_code error;
        // False without an exception when the name is taken or the folder cannot be made; both
        // lead to another attempt, up to 100.
        if (fs::create_directory(folder, error)) {
            root_ = Utf8(folder.wstring()) + "\\";
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder in " + parent);
}

TempTree::~TempTree() {
    // The final '\' is cut off because RemoveAll adds its own before each name, and the long form
    // does not merge two in a row.
    RemoveAll(LongPath(root_.substr(0, root_.size() - 1)));
}

std::string TempTree::Path(const std::string& relative) const {
    std::string path = root_ + relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string TempTree::Write(const std::string& relative, const std::string& content,
                            std::int64_t lastWrite, std::int32_t nanoseconds) const {
    const std::string path = Path(relative);
    // The folders must exist first, as opening a file for writing does not make them.
    fs::create_directories(U8Path(path).parent_path());
    {
        // The inner block closes the file before it is dated, so that no later write changes the
        // time.
        std::ofstream out(U8Path(path), std::ios::binary | std::ios::trunc);
        out << content;
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }
    if (lastWrite != -1) {
        // Seconds and nanoseconds become ticks since 1601, and what is below 100 ns is lost: 1
        // second and 250 ns give 10000000 + 2 ticks after 1970.
        const std::int64_t ticks =
            lastWrite * kTicksPerSecond + nanoseconds / 100 + kTicksFrom1601To1970;
        // FILETIME wants the low 32 bits first, then the high 32.
        FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        // The right to write attributes is enough to set times; the content is not opened for
        // writing.
        const HANDLE file = ::CreateFileW(LongPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        // The null argument leaves the creation time as it is; last access and last write get the
        // same time.
        const bool dated =
            file != INVALID_HANDLE_VALUE && ::SetFileTime(file, nullptr, &time, &time) != 0;
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        if (!dated)
            throw std::runtime_error("cannot date " + path);
    }
    return path;
}

std::string TempTree::MakeFolder(const std::string& relative) const {
    fs::create_directories(U8Path(root_ + relative));
    // The path as the program itself would join it: '\' throughout.
    std::string path = root_ + relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    // back() has a character to read even when `relative` is empty, since root_ ends in '\'.
    return path + (path.back() == '\\' ? "" : "\\");
}

// Shares everything, as a reader that disturbs no holder: a journal in use
// is held with the right to delete it, which a reader must share.
std::string ReadFile(const std::string& path) {
    const HANDLE file = ::CreateFileW(LongPath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A file that does not open reads the same as an empty one.
    if (file == INVALID_HANDLE_VALUE)
        return "";
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    // A successful read of 0 bytes is the end of the file; a failed read also ends the loop, and
    // the text got so far is returned.
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    ::CloseHandle(file);
    return text;
}

bool Exists(const std::string& path) {
    // This asks about the link itself, so a link whose target is gone still counts as existing.
    return ::GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::int64_t LastWriteNs(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data))
        return -1;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime);
    // The reverse of the sum in Write: the 1 second and 250 ns given there come back as
    // 1000000200.
    return (ticks - kTicksFrom1601To1970) * 100;
}

// What the standard library makes of the read-only attribute: Windows has
// no other permission bits.
unsigned PermissionBits(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(U8Path(path), error);
    return error ? 0 : static_cast<unsigned>(status.permissions() & fs::perms::mask);
}

std::string ListNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    std::wstring pattern = LongPath(folder);
    // The '\' is needed before "*", or the search would match names beginning with the folder's
    // own name beside it.
    if (!pattern.empty() && pattern.back() != L'\\')
        pattern += L'\\';
    // A search that fails gives the same empty text as an empty folder.
    const HANDLE search = ::FindFirstFileW((pattern + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Names are turned into UTF-8 before sorting, so the order is that of their bytes.
            const std::string name = Utf8(found.cFileName);
            if (name != "." && name != "..")
                names.push_back(name);
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
    // The system's calendar, not the program's: tests check the one against
    // the other. (The C library's _mkgmtime takes no date before 1970.)
    SYSTEMTIME parts{};
    // The day of the week stays 0, as the conversion ignores it.
    parts.wYear = static_cast<WORD>(year);
    parts.wMonth = static_cast<WORD>(month);
    parts.wDay = static_cast<WORD>(day);
    parts.wHour = static_cast<WORD>(hour);
    parts.wMinute = static_cast<WORD>(minute);
    parts.wSecond = static_cast<WORD>(second);
    FILETIME time{};
    // Impossible dates such as 30 February are refused, not carried over into March, and so are
    // years before 1601.
    if (!::SystemTimeToFileTime(&parts, &time))
        throw std::runtime_error("no such date");
    const std::int64_t ticks =
        static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
    // The milliseconds were left at 0, so the division is exact, before 1970 too, where the result
    // is negative.
    return (ticks - kTicksFrom1601To1970) / kTicksPerSecond;
}

} // namespace mirvex::test
