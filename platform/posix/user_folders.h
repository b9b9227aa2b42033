#pragma once

// The folders where desktop programs keep the user's own files, by the
// freedesktop.org base directory rules. Each is an absolute path without a
// trailing '/', read from the environment at every call.

#include <string>

namespace mirvex::platform {

// $HOME, or the account's home folder when it is unset or empty.
std::string HomeFolder();

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not an absolute path.
// The user's trash lives here.
std::string UserDataFolder();

// $XDG_STATE_HOME, or ~/.local/state when it is unset or not an absolute
// path: state that outlives a run, such as the journals of the last runs.
std::string UserStateFolder();

// Creates every missing folder of the absolute `path` with mode 0700, as the
// base directory rules ask for the folders they name. Whether that worked
// shows when the folder is used.
void MakeUserFolders(const std::string& path);

} // namespace mirvex::platform
