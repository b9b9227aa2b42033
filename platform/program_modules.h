#pragma once

// Modules of the program's own, loaded while it runs rather than at its
// start: a part that only some runs need costs the others nothing.

#include <string>

namespace mirvex::platform {

// The function `symbol` of the module at `path`, relative to the folder of
// the program's own file (never to the working folder), loading the module
// on first use and keeping it loaded; null when the module cannot be
// loaded or has no such function.
void* ModuleFunction(const std::string& path, const char* symbol);

} // namespace mirvex::platform
