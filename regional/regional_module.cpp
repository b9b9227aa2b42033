// The module's one entry: the user's date-text settings from Qt's locale
// data. The caller is built with this module, from the same sources and
// compiler, so the settings cross as they are.

#include "regional_settings.h"

extern "C" __attribute__((visibility("default"))) void
mirvex_user_date_text_settings(mirvex::DateTextSettings* settings) {
    *settings = mirvex::SystemDateTextSettings();
}
