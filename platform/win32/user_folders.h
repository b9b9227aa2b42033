#pragma once

// For the Windows sources only: where the program keeps what it keeps for
// the user (journals, and the trash of the volume that holds them).

#include "win_handle.h"

#include <string>

namespace mirvex::platform {

// %LOCALAPPDATA%, without a trailing separator: the environment's value
// when it is an absolute path (as tests set it), otherwise the system's
// own known folder. Read at every call.
std::string LocalAppDataFolder();

// The program's own folder in it: %LOCALAPPDATA%\Mirvex.
std::string ProgramDataFolder();

// Whether `path` is absolute: a drive root ("C:\"), a share ("\\server\")
// or the long form ("\\?\"), either separator.
bool IsAbsoluteWindowsPath(const std::string& path);

// Creates every missing folder of the absolute `path`, the user's alone
// (see own_security.h), as the POSIX sources make the base directories
// with mode 0700. Whether that worked shows when the folder is used.
void MakeOwnFolders(const std::string& path);

// A folder of the user's profile (the journals' folder, a trash), held open
// as itself: links on its path are followed (the user chose them), but not
// at its last level. Not valid, with `error` set, when it is missing, is no
// folder, or is a reparse point.
WinHandle OpenProfileFolder(const std::string& path, DWORD& error);

} // namespace mirvex::platform
