// The user's date and time texts from the system's regional settings
// (GetLocaleInfoEx), whose patterns are the ones locale_texts.h describes.

#include "locale_texts.h"

#include "wide_text.h"

#include <windows.h>

namespace mirvex::platform {

namespace {

// One setting of the user's locale; empty when the system has none.
std::string Setting(LCTYPE type) {
    wchar_t text[128];
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, text, 128);
    if (length <= 1)
        return {};
    return Narrow(std::wstring_view(text, static_cast<std::size_t>(length - 1)));
}

} // namespace

LocaleTexts UserLocaleTexts() {
    LocaleTexts texts;
    texts.shortDatePattern = Setting(LOCALE_SSHORTDATE);
    texts.dateSeparator = Setting(LOCALE_SDATE);
    // The short time format leaves the seconds out; the long one has them.
    texts.timeFormat = Setting(LOCALE_STIMEFORMAT);
    texts.amText = Setting(LOCALE_S1159);
    texts.pmText = Setting(LOCALE_S2359);
    for (int month = 0; month < 12; ++month) {
        const auto at = static_cast<std::size_t>(month);
        texts.shortMonthNames[at] = Setting(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + month));
        texts.longMonthNames[at] = Setting(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + month));
    }
    // The system counts days from Monday (1) to Sunday (7); the names run
    // from Sunday.
    for (int day = 0; day < 7; ++day) {
        const auto at = static_cast<std::size_t>((day + 1) % 7);
        texts.shortDayNames[at] = Setting(static_cast<LCTYPE>(LOCALE_SABBREVDAYNAME1 + day));
        texts.longDayNames[at] = Setting(static_cast<LCTYPE>(LOCALE_SDAYNAME1 + day));
    }
    return texts;
}

} // namespace mirvex::platform
