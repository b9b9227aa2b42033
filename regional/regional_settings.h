#pragma once

#include "date_text.h"

class QLocale;

namespace mirvex {

// The date-text settings of a locale, from Qt's locale data (only in a
// build with Qt): its short date pattern, its short
// time format's clock (12 or 24 hours, leading zero, separator, where the
// morning and afternoon texts stand) and its month and day names.
DateTextSettings DateTextSettingsOf(const QLocale& locale);

// The same for the user's locale as it stands now: from Qt, or in a build
// without Qt from the system (locale_date_settings.h).
DateTextSettings SystemDateTextSettings();

} // namespace mirvex
