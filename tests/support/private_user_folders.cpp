#include "private_user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace mirvex::test {

namespace {

const char* const kVariables[][2] = {
    {"HOME", ""},
    {"XDG_DATA_HOME", "/data"},
    {"XDG_STATE_HOME", "/state"},
    {"XDG_CONFIG_HOME", "/config"},
    {"XDG_CACHE_HOME", "/cache"},
};

} // namespace

PrivateUserFolders::PrivateUserFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirvex-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    home_ = pattern;
    for (const auto& [name, under] : kVariables) {
        const char* value = std::getenv(name);
        saved_.emplace_back(name,
                            value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        ::setenv(name, (home_ + under).c_str(), 1);
    }
}

PrivateUserFolders::~PrivateUserFolders() {
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
}

} // namespace mirvex::test
