#include "nt_files.h"

#include "wide_text.h"

#include <ntstatus.h>

#include <cstring>
#include <vector>

namespace mirvex::platform {

NTSTATUS OpenRelative(HANDLE root, std::wstring_view name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options, WinHandle& opened, ULONG attributes) {
    UNICODE_STRING unicode{};
    unicode.Buffer = const_cast<PWSTR>(name.data());
    unicode.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    unicode.MaximumLength = unicode.Length;
    OBJECT_ATTRIBUTES object{};
    object.Length = sizeof object;
    object.RootDirectory = root;
    object.ObjectName = &unicode;
    // Names differ by more than case, as Win32 calls take them.
    object.Attributes = OBJ_CASE_INSENSITIVE;
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status =
        ::NtCreateFile(&handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share,
                       disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    opened.Adopt(NT_SUCCESS(status) ? handle : INVALID_HANDLE_VALUE);
    return status;
}

DWORD SameNotFound(DWORD error) {
    return error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error;
}

DWORD Win32ErrorOf(NTSTATUS status) {
    return SameNotFound(::RtlNtStatusToDosError(status));
}

ListedEntry::Kind OpenFacts::Kind() const {
    if (IsLink())
        return ListedEntry::Kind::Link;
    return IsFolder() ? ListedEntry::Kind::Folder : ListedEntry::Kind::File;
}

namespace {

std::int64_t Ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

} // namespace

std::optional<OpenFacts> FactsOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        return std::nullopt;
    OpenFacts facts;
    facts.attributes = info.dwFileAttributes;
    facts.links = info.nNumberOfLinks;
    FileIdentity& id = facts.identity;
    id.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                        info.nFileSizeLow);
    FromFileTime(Ticks(info.ftLastWriteTime), id.lastWriteSeconds, id.lastWriteNanoseconds);
    // The creation time: a file made since under a file number given again
    // differs in it. (A file system that keeps none gives zero.)
    if (Ticks(info.ftCreationTime) != 0) {
        BirthTime born;
        FromFileTime(Ticks(info.ftCreationTime), born.seconds, born.nanoseconds);
        id.born = born;
    }
    // The 128-bit file id where the file system gives one (ReFS needs it),
    // else the 64-bit index; each file system gives one form only, so keys
    // on one volume never mix the two.
    FILE_ID_INFO wide{};
    if (::GetFileInformationByHandleEx(file, FileIdInfo, &wide, sizeof wide)) {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        static_assert(sizeof wide.FileId.Identifier == 16);
        std::memcpy(&low, wide.FileId.Identifier, 8);
        std::memcpy(&high, wide.FileId.Identifier + 8, 8);
        id.key = FileKey{{wide.VolumeSerialNumber, high, low}};
    } else {
        id.key =
            FileKey{{info.dwVolumeSerialNumber, 0,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow}};
    }
    id.owner = 0; // owners are security identifiers on Windows, not numbers
    return facts;
}

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;

void FromFileTime(std::int64_t ticks, std::int64_t& seconds, std::int32_t& nanoseconds) {
    const std::int64_t since1970 = ticks - kTicksFrom1601To1970;
    seconds = since1970 / kTicksPerSecond;
    std::int64_t rest = since1970 % kTicksPerSecond;
    if (rest < 0) { // before 1970: the seconds round down, the rest is positive
        rest += kTicksPerSecond;
        --seconds;
    }
    nanoseconds = static_cast<std::int32_t>(rest * 100);
}

std::int64_t ToFileTime(std::int64_t seconds, std::int32_t nanoseconds) {
    return seconds * kTicksPerSecond + nanoseconds / 100 + kTicksFrom1601To1970;
}

namespace {

bool IsSlash(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool StartsWith(std::wstring_view text, std::wstring_view start) {
    return text.substr(0, start.size()) == start;
}

} // namespace

std::wstring SystemPath(const std::string& path) {
    std::wstring wide = Wide(path);
    // \\?\ paths go to the system as they are: no '/' or '.' is taken
    // apart in them.
    if (StartsWith(wide, L"\\\\?\\"))
        return wide;
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    if (wide.empty())
        return wide;
    // The full path, with "." and ".." taken out, as the system would
    // resolve the path; the long form cannot hold either.
    DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return wide;
    std::wstring full(length, L'\0');
    length = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    full.resize(length);
    // A path that ended in a separator still does: it names that folder.
    if (IsSlash(wide.back()) && !full.empty() && full.back() != L'\\')
        full.push_back(L'\\');
    if (StartsWith(full, L"\\\\.\\"))
        return full; // a device
    if (StartsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string UserPath(std::wstring path) {
    if (StartsWith(path, L"\\\\?\\UNC\\"))
        path = L"\\\\" + path.substr(8);
    else if (StartsWith(path, L"\\\\?\\") && path.size() >= 6 && path[5] == L':')
        path = path.substr(4);
    return Narrow(path);
}

namespace {

// The name the system gives the object `file`, when it is a DOS device path
// (\??\C:\..., \??\UNC\...), in the \\?\ form; nothing otherwise.
std::optional<std::wstring> DosNameOfObject(HANDLE file) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status = ::NtQueryObject(file, ObjectNameInformation, buffer.data(),
                                                static_cast<ULONG>(buffer.size()), &needed);
        if (NT_SUCCESS(status))
            break;
        if ((status != STATUS_INFO_LENGTH_MISMATCH && status != STATUS_BUFFER_OVERFLOW) ||
            needed <= buffer.size())
            return std::nullopt;
        buffer.resize(needed);
    }
    const auto* info = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
    const std::wstring_view name(info->Name.Buffer, info->Name.Length / sizeof(wchar_t));
    if (!StartsWith(name, L"\\??\\"))
        return std::nullopt;
    return L"\\\\?\\" + std::wstring(name.substr(4));
}

} // namespace

std::optional<std::string> FinalPathOf(HANDLE file) {
    std::wstring path(512, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        // Windows gives the length a longer path needs. Wine reads the name
        // into a buffer of MAX_PATH characters of its own and fails with
        // ERROR_MORE_DATA past it, whatever the caller's buffer: there the
        // object's own name is the full path.
        if (length == 0 && ::GetLastError() == ERROR_MORE_DATA) {
            auto name = DosNameOfObject(file);
            return name ? std::optional(UserPath(std::move(*name))) : std::nullopt;
        }
        if (length == 0)
            return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }
    return UserPath(std::move(path));
}

} // namespace mirvex::platform
