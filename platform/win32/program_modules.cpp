#include "program_modules.h"

#include "wide_text.h"

#include <windows.h>

namespace mirvex::platform {

namespace {

// The folder of the running program's file, with its closing '\'; empty
// when the system does not say.
std::wstring ProgramFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

} // namespace

// The module's own dependencies are looked for beside it.
void* ModuleFunction(const std::string& path, const char* symbol) {
    const std::wstring folder = ProgramFolder();
    if (folder.empty())
        return nullptr;
    const HMODULE loaded =
        ::LoadLibraryExW((folder + Wide(path)).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (loaded == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(loaded, symbol));
}

} // namespace mirvex::platform
