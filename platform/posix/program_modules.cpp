#include "program_modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace mirvex::platform {

namespace {

// The folder of the running program's file, with its closing '/'; empty
// when the system does not say.
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
        return {};
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

} // namespace

// dlopen counts its loads and keeps the module while any stands.
void* ModuleFunction(const std::string& path, const char* symbol) {
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return nullptr;
    void* loaded = ::dlopen((folder + path).c_str(), RTLD_NOW | RTLD_LOCAL);
    return loaded != nullptr ? ::dlsym(loaded, symbol) : nullptr;
}

} // namespace mirvex::platform
