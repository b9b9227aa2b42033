// The version record that Explorer's Properties and installers read from
// mirvex-cli.exe.

#include "wide_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mirvex::platform::Wide;

// The value `name` of the record's block for `language` (as "080404B0").
std::wstring RecordValue(const std::vector<char>& record, const std::wstring& language,
                         const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = L"\\StringFileInfo\\" + language + L"\\" + name;
    // A missing string gives an empty result, so the caller's comparison fails; stopping at length
    // 0 also keeps the unsigned length - 1 below from wrapping.
    if (!::VerQueryValueW(record.data(), key.c_str(), &value, &length) || length == 0)
        return {};
    // For strings the length counts characters including the final null: "mirvex-cli.exe" is
    // reported as 15 and copied as 14.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(VersionRecord, NamesTheProgramItsVersionAndWhatItIsInChineseAndEnglish) {
    const std::wstring program = Wide(MIRVEX_CLI_PATH);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    // Zero means the size query failed, so the test ends here rather than read into an empty
    // buffer.
    ASSERT_GT(size, 0u) << "no version record";
    std::vector<char> record(size);
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, record.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block is binary, not text; fixed points into record, which must stay alive and
    // unresized while it is read.
    ASSERT_TRUE(::VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(version, MIRVEX_VERSION);

    EXPECT_EQ(RecordValue(record, L"080404B0", L"FileDescription"),
              Wide("文件和文件夹同步工具（命令行）"));
    EXPECT_EQ(RecordValue(record, L"080404B0", L"ProductVersion"), Wide(MIRVEX_VERSION));
    EXPECT_EQ(RecordValue(record, L"040904B0", L"OriginalFilename"), L"mirvex-cli.exe");
    EXPECT_EQ(RecordValue(record, L"040904B0", L"ProductName"),
              L"Mirvex file and folder synchroniser");
}

} // namespace
