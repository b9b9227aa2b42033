#pragma once

// The system's headers for the window's sources. <windows.h> defines
// Yield() as a macro of nothing (a leftover of 16-bit Windows), which would
// empty the engine's RunHost::Yield wherever both are seen: it goes.

#include <windows.h>

#undef Yield
