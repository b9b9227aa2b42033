#pragma once

#include "date_text.h"

namespace mirvex::cli {

// The user's regional settings for date texts. In a build with Qt they are
// those the window shows, from Qt's locale data in a module of their own,
// loaded only by the runs that show a date; where that module cannot be
// loaded, and in a build without Qt, they come from the system itself.
DateTextSettings UserDateTextSettings();

} // namespace mirvex::cli
