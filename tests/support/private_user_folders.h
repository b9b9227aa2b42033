#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvex::test {

// Points the user's folders (HOME and the XDG data, state, config and cache
// folders) at a fresh temporary folder for as long as it lives, so that
// nothing a test runs can write to the real trash, journals or settings.
// The previous values come back, and the folder goes, at the end.
class PrivateUserFolders {
public:
    PrivateUserFolders();
    ~PrivateUserFolders();
    PrivateUserFolders(const PrivateUserFolders&) = delete;
    PrivateUserFolders& operator=(const PrivateUserFolders&) = delete;

    // The temporary folder (HOME), without a trailing '/'.
    const std::string& Home() const { return home_; }
    // Where replaced files are kept and the journals lie: $XDG_DATA_HOME/Trash
    // and $XDG_STATE_HOME/mirvex on POSIX systems, %LOCALAPPDATA%\Mirvex\Trash
    // and %LOCALAPPDATA%\Mirvex on Windows.
    std::string Trash() const;
    std::string Journals() const;

private:
    std::string home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_; // name, old value
};

} // namespace mirvex::test
