/*
 * Redirects the environment variables that lead to the user's folders, and puts them back later.
 * The constructor makes the home folder first, then saves each old value before it sets the new
 * one; the destructor restores from saved_ and then removes the folder. The environment belongs to
 * the whole process, so objects with overlapping lives must end in reverse order.
 */
#include "private_user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#ifdef _WIN32
#include <stdlib.h>
#include <windows.h>
#endif

namespace mirvex::test {

namespace {

// Each row is a variable and what is added to the home folder for it: with /tmp/h as home,
// XDG_STATE_HOME becomes /tmp/h/state and HOME is /tmp/h itself.
const char* const kVariables[][2] = {
    {"HOME", ""},
    {"XDG_DATA_HOME", "/data"},
    {"XDG_STATE_HOME", "/state"},
    {"XDG_CONFIG_HOME", "/config"},
    {"XDG_CACHE_HOME", "/cache"},
#ifdef _WIN32
    // Where Windows programs keep their data, and the user's own folder.
    {"LOCALAPPDATA", "/local"},
    {"APPDATA", "/roaming"},
    {"USERPROFILE", ""},
#endif
};

#ifdef _WIN32
// Both the system's environment and the C library's copy of it.
void SetVariable(const std::string& name, const std::optional<std::string>& value) {
    // The bytes are taken as UTF-8 and widened by path, as the calls below need wide text.
    const std::filesystem::path wideName(std::u8string(name.begin(), name.end()));
    if (value) {
        const std::filesystem::path wide(std::u8string(value->begin(), value->end()));
        ::SetEnvironmentVariableW(wideName.c_str(), wide.c_str());
        ::_wputenv_s(wideName.c_str(), wide.c_str());
    } else {
        ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
        ::_wputenv_s(wideName.c_str(), L"");
    }
}

// A fresh folder of its own in the temporary folder.
std::string MakeHome() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("mirvex-home-" + std::to_string(random() & 0xFFFFFF));
        std::error_code error;
        // False also when the name is already taken, so the next attempt draws another number.
        if (std::filesystem::create_directory(folder, error)) {
            const std::u8string text = folder.u8string();
            return std::string(text.begin(), text.end());
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}
#else
void SetVariable(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

std::string MakeHome() {
    // mkdtemp replaces the X's inside this very string, so it must be writable and then holds the
    // real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "mirvex-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}
#endif

} // namespace

#ifdef _WIN32
std::string PrivateUserFolders::Trash() const {
    // The "local" part must match the LOCALAPPDATA row of kVariables.
    return home_ + "\\local\\Mirvex\\Trash";
}

std::string PrivateUserFolders::Journals() const {
    return home_ + "\\local\\Mirvex";
}
#else
std::string PrivateUserFolders::Trash() const {
    // The "data" part must match the XDG_DATA_HOME row of kVariables.
    return home_ + "/data/Trash";
}

std::string PrivateUserFolders::Journals() const {
    return home_ + "/state/mirvex";
}
#endif

PrivateUserFolders::PrivateUserFolders() {
    home_ = MakeHome();
    for (const auto& [name, under] : kVariables) {
        const char* value = std::getenv(name);
        // The text is copied before SetVariable can invalidate the pointer; nullopt keeps "unset"
        // apart from "set but empty".
        saved_.emplace_back(name,
                            value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        SetVariable(name, home_ + under);
    }
}

PrivateUserFolders::~PrivateUserFolders() {
    for (const auto& [name, value] : saved_) {
        SetVariable(name, value);
    }
    std::error_code ignored;
    // The error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(home_, ignored);
}

} // namespace mirvex::test
