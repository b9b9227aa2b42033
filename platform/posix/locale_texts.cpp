// The user's date and time texts from the C library's locale data
// (nl_langinfo), in the locale the environment names for times (LC_ALL,
// LC_TIME, LANG), without changing the program's own locale.

#include "locale_texts.h"

#include "strftime_patterns.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h> // NOLINT(modernize-deprecated-headers): newlocale and locale_t are POSIX's

#include <cstdlib>
#include <string_view>

namespace mirvex::platform {

namespace {

// The name of the locale for times, by the environment's order of
// precedence; "C" when none is set.
std::string TimeLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

bool IsPlainCLocale(std::string_view name) {
    return name == "C" || name == "POSIX" || name.starts_with("C.");
}

// The locale for times, released when it goes.
class TimeLocale {
public:
    explicit TimeLocale(const std::string& name)
        : locale_(::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name.c_str(), nullptr)) {}
    ~TimeLocale() {
        if (locale_ != nullptr)
            ::freelocale(locale_);
    }
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;

    bool Found() const { return locale_ != nullptr; }
    std::string Text(nl_item item) const { return ::nl_langinfo_l(item, locale_); }

private:
    locale_t locale_;
};

// Text in the locale's own encoding as UTF-8; the locale's texts are kept
// as they are when they cannot be converted.
class ToUtf8 {
public:
    explicit ToUtf8(const std::string& codeset)
        : convert_(codeset == "UTF-8" ? iconv_t(-1) : ::iconv_open("UTF-8", codeset.c_str())) {}
    ~ToUtf8() {
        if (convert_ != iconv_t(-1))
            ::iconv_close(convert_);
    }
    ToUtf8(const ToUtf8&) = delete;
    ToUtf8& operator=(const ToUtf8&) = delete;

    std::string operator()(const std::string& text) const {
        if (convert_ == iconv_t(-1) || text.empty())
            return text;
        std::string out(text.size() * 4, '\0');
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char* to = out.data();
        std::size_t outLeft = out.size();
        ::iconv(convert_, nullptr, nullptr, nullptr, nullptr);
        if (::iconv(convert_, &in, &inLeft, &to, &outLeft) == std::size_t(-1))
            return text;
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t convert_;
};

LocaleTexts TextsOf(const TimeLocale& locale) {
    const ToUtf8 utf8(locale.Text(CODESET));
    LocaleTexts texts;
    texts.shortDatePattern = PatternOfStrftime(utf8(locale.Text(D_FMT)));
    // A slash in the C library's formats is a slash.
    texts.dateSeparator = "/";
    texts.timeFormat = PatternOfStrftime(utf8(locale.Text(T_FMT)), utf8(locale.Text(T_FMT_AMPM)));
    texts.amText = utf8(locale.Text(AM_STR));
    texts.pmText = utf8(locale.Text(PM_STR));
    for (int month = 0; month < 12; ++month) {
        const auto at = static_cast<std::size_t>(month);
        texts.shortMonthNames[at] = utf8(locale.Text(static_cast<nl_item>(ABMON_1 + month)));
        texts.longMonthNames[at] = utf8(locale.Text(static_cast<nl_item>(MON_1 + month)));
    }
    // DAY_1 is Sunday.
    for (int day = 0; day < 7; ++day) {
        const auto at = static_cast<std::size_t>(day);
        texts.shortDayNames[at] = utf8(locale.Text(static_cast<nl_item>(ABDAY_1 + day)));
        texts.longDayNames[at] = utf8(locale.Text(static_cast<nl_item>(DAY_1 + day)));
    }
    return texts;
}

} // namespace

LocaleTexts UserLocaleTexts() {
    const std::string name = TimeLocaleName();
    if (!IsPlainCLocale(name)) {
        const TimeLocale locale(name);
        if (locale.Found())
            return TextsOf(locale);
    }
    // The C locale's formats (%m/%d/%y) are the C library's defaults for
    // programs, not a convention of people: there, as in a locale the
    // system does not have, dates show the way the window shows them in it,
    // with the month's name and a 24-hour clock.
    LocaleTexts texts = TextsOf(TimeLocale("C"));
    texts.shortDatePattern = "d MMM yyyy";
    texts.timeFormat = "HH:mm:ss";
    return texts;
}

} // namespace mirvex::platform
