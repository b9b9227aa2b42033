// The trees of the contract tests, set up with the Windows calls that make
// them. Windows has no FIFOs or sockets in folders; its access lists are
// not set up here (and wine does not enforce them), so the tests that need
// a user refused by them are skipped with the reason.

#include "system_setup.h"

#include "ordinary_user.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace mirvex::contract {

namespace {

std::filesystem::path Utf8Path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// Wine, which runs Windows programs on a Unix system, says so through an
// export of its own in ntdll.
bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The Unix path that wine keeps for the Windows path `path`; nothing when
// it cannot say.
std::optional<std::string> WineUnixPath(const std::string& path) {
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void (*)()>(::GetProcAddress(kernel32, "wine_get_unix_file_name")));
    if (unixFileName == nullptr)
        return std::nullopt;
    char* name = unixFileName(Utf8Path(path).wstring().c_str());
    if (name == nullptr)
        return std::nullopt;
    std::string unixPath(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return unixPath;
}

} // namespace

// A folder holds files, folders and reparse points only.
bool MakeOtherEntry(const std::string&) {
    return false;
}

std::optional<std::string> WhyAccessCannotBeRestricted() {
    return test::WhyNoOrdinaryUser();
}

void MakeFolderUnlistable(const std::string&) {}

void MakeFileUnreadable(const std::string&) {}

std::string WithoutPrivileges(const std::string&, const std::function<std::string()>& work) {
    return test::AsOrdinaryUser(work);
}

// Others' write access is an entry of the access list: one for Everyone.
void LetOthersWrite(const std::string& path) {
    const std::wstring wide = Utf8Path(path).wstring();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Inherited entries stay; Everyone (WD) may write, and its children too.
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr))
        throw std::runtime_error("cannot describe write access for everyone");
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    const DWORD error =
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>(wide.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    if (error != ERROR_SUCCESS)
        throw std::runtime_error("cannot let others write in " + path);
}

// Giving a file away takes the right to restore owners, which a test does
// not hold.
bool GiveToAnotherUser(const std::string&) {
    return false;
}

// A file where the trash folder (%LOCALAPPDATA%\Mirvex\Trash) would be made.
void BlockTrash(const test::PrivateUserFolders& user) {
    const std::filesystem::path trash = Utf8Path(user.Home()) / "local" / "Mirvex" / "Trash";
    std::filesystem::create_directories(trash.parent_path());
    std::ofstream(trash) << "not a trash";
    if (!std::ifstream(trash))
        throw std::runtime_error("cannot block the trash");
}

// Windows holds the folder itself. Wine keeps the Unix path a handle was
// opened by, and goes on using it after a rename.
std::optional<std::string> WhyHeldFoldersKeepTheirOldPath() {
    if (!UnderWine())
        return std::nullopt;
    return "wine keeps the Unix path that a folder was opened by, and looks names up and names "
           "the folder by that path after it is renamed";
}

// Windows has no limit below a held folder. Wine reaches every file through
// its Unix path, which the Unix system takes up to PATH_MAX (4096 bytes,
// the final null included) only.
std::optional<std::size_t> RoomForPathsBelow(const std::string& path) {
    if (!UnderWine())
        return std::nullopt;
    constexpr std::size_t kUnixPathMax = 4096;
    const auto unixPath = WineUnixPath(path);
    if (!unixPath || unixPath->size() >= kUnixPathMax)
        return 0;
    return kUnixPathMax - 1 - unixPath->size();
}

// The token of a kept file is its path in the trash, as on the desktops.
std::string PathOfKept(const platform::KeptFile& kept) {
    return kept.text;
}

platform::KeptFile KeptFileAt(const std::string& path) {
    return platform::KeptFile{path};
}

// Windows has no FIFOs in folders.
struct WaitingFifoWriter::State {};

WaitingFifoWriter::WaitingFifoWriter(const std::string&, const std::string&)
    : whyNot_("Windows has no FIFOs in folders") {}

WaitingFifoWriter::~WaitingFifoWriter() = default;

bool WaitingFifoWriter::OpenedByAnyone() {
    return false;
}

std::string WaitingFifoWriter::TakeMessage() {
    return "";
}

} // namespace mirvex::contract
