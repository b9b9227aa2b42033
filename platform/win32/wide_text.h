#pragma once

// For the Windows sources only: names and paths cross the boundary to the
// system as UTF-16, and are UTF-8 inside the program. A name that is not
// valid UTF-16 (a lone surrogate, which Windows allows) is kept as WTF-8, the
// same encoding applied to the lone surrogate, so that every name the system
// gives converts back to the very same name.

#include <string>
#include <string_view>

namespace mirvex::platform {

// UTF-8 (or WTF-8) to UTF-16. Invalid bytes become U+FFFD.
std::wstring Wide(std::string_view utf8);
// UTF-16 to WTF-8: valid text to UTF-8, a lone surrogate to its three bytes.
std::string Narrow(std::wstring_view utf16);

// The system's words for a Win32 error code, in the user's language where
// the system has them (Chinese on a Chinese system), without the closing
// line break.
std::string WinErrorText(unsigned long error);
// The same for an NTSTATUS, through the Win32 code it maps to.
std::string NtStatusText(long status);

} // namespace mirvex::platform
