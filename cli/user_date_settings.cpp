/*
 * Looks up one function by name in the regional module and has it fill a DateTextSettings in
 * place; a null look-up falls through to the system's settings.
 */
#include "user_date_settings.h"

#include "program_modules.h"
#include "regional_settings.h"

namespace mirvex::cli {

DateTextSettings UserDateTextSettings() {
#ifdef MIRVEX_REGIONAL_MODULE
    using Entry = void (*)(DateTextSettings*);
    if (const auto entry = reinterpret_cast<Entry>(
            platform::ModuleFunction(MIRVEX_REGIONAL_MODULE, "mirvex_user_date_text_settings"))) {
        DateTextSettings settings;
        entry(&settings);
        return settings;
    }
#endif
    return SystemDateTextSettings();
}

} // namespace mirvex::cli
