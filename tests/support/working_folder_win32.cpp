// The working folder on Windows: a process has no handle to go back to, so
// the previous one is kept by its path.

#include "working_folder.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>

namespace mirvex::test {

namespace {

std::wstring CurrentFolder() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring path(size, L'\0');
    const DWORD written = ::GetCurrentDirectoryW(size, path.data());
    if (written == 0 || written >= size)
        throw std::runtime_error("cannot read the working folder");
    path.resize(written);
    return path;
}

} // namespace

WorkingFolder::WorkingFolder(const std::string& folder) {
    const std::u8string saved = std::filesystem::path(CurrentFolder()).u8string();
    savedPath_.assign(saved.begin(), saved.end());
    const std::filesystem::path to(std::u8string(folder.begin(), folder.end()));
    if (!::SetCurrentDirectoryW(to.wstring().c_str()))
        throw std::runtime_error("cannot change to " + folder);
}

WorkingFolder::~WorkingFolder() {
    const std::u8string saved(savedPath_.begin(), savedPath_.end());
    ::SetCurrentDirectoryW(std::filesystem::path(saved).wstring().c_str());
}

} // namespace mirvex::test
