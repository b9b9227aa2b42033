#pragma once

#include "date_text.h"
#include "locale_texts.h"

namespace mirvex {

// The date-text settings of the system's regional settings: the short date
// pattern and its separator as they are; of the time format, its clock (12
// or 24 hours, a leading zero, where the morning and afternoon text
// stands, none on a 12-hour clock without one) and the one separator
// between hours, minutes and seconds (':' when the format joins them by
// different texts, as "9时05分08秒" does); the month and day names. A
// setting the system does not have keeps its default.
DateTextSettings DateTextSettingsOf(const platform::LocaleTexts& texts);

} // namespace mirvex
