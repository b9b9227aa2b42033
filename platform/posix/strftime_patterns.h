#pragma once

// The C library's date and time formats (strftime's conversions) rewritten
// as the patterns of locale_texts.h.

#include <string>
#include <string_view>

namespace mirvex::platform {

// `format` as a pattern: %Y yyyy, %y yy, %m MM, %d dd, %e d, %b MMM, %B MMMM,
// %a ddd, %A dddd, %H HH, %k H, %I hh, %l h, %M mm, %S ss, %p tt, and the
// short forms %D, %F, %T, %R; %r is `twelveHourTime`, itself a format. The
// C library's '-' flag (no leading zero) gives the single letter. Literal
// text is quoted where it holds letters or quotes; a conversion the
// patterns have no field for is left out.
std::string PatternOfStrftime(std::string_view format, std::string_view twelveHourTime = "");

} // namespace mirvex::platform
