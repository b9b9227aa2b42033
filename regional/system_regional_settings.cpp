// The user's regional settings from the system itself, for builds without
// Qt.

#include "locale_date_settings.h"
#include "regional_settings.h"

namespace mirvex {

DateTextSettings SystemDateTextSettings() {
    return DateTextSettingsOf(platform::UserLocaleTexts());
}

} // namespace mirvex
