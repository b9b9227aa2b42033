#pragma once

// For the Windows sources only: where the program keeps what it keeps for
// the user (journals, and the trash of the volume that holds them).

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

} // namespace mirvex::platform
