#pragma once

#include "windows_api.h"

namespace mirvex::win32ui {

// The About box of the form UAboutBox: the program's icon, name, version
// and authorship in a sunken panel, and 确认 (the default button), as a
// modal dialog centred on `owner`, in pixels scaled to the owner's screen.
void ShowAboutBox(HWND owner);

} // namespace mirvex::win32ui
