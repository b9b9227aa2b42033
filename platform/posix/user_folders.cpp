/*
 * Finds the user's folders from the environment and creates folder chains. An XDG variable is
 * tried first, then a default under the home folder, which itself falls back from HOME to the
 * account database.
 */
#include "user_folders.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvex::platform {

namespace {

std::string WithoutTrailingSlashes(std::string path) {
    // The size test keeps the root: "/" and "//" both end as "/", not as an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string AccountHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing account also returns 0, so `found` must be tested too. `pw_dir` points into
    // `buffer`; returning a string copies it in time.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr)
        return found->pw_dir;
    return "/";
}

// The base directory rules ignore a relative value: it would depend on the
// folder the program was started in.
std::string XdgFolder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return WithoutTrailingSlashes(value);
    const std::string home = HomeFolder();
    // A home of "/" is dropped so that the result is "/.local/share", not "//.local/share".
    return (home == "/" ? std::string() : home) + underHome;
}

} // namespace

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return WithoutTrailingSlashes(home);
    return WithoutTrailingSlashes(AccountHome());
}

std::string UserDataFolder() {
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string UserStateFolder() {
    return XdgFolder("XDG_STATE_HOME", "/.local/state");
}

void MakeUserFolders(const std::string& path) {
    // For "/a/b" this makes "/a", then at npos the whole path: mkdir needs the parent first.
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        (void)::mkdir(path.substr(0, at).c_str(), 0700);
        if (at == std::string::npos)
            break;
    }
}

} // namespace mirvex::platform
