#include "regional_settings.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>

namespace mirvex {

namespace {

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// The time format with its quoted parts blanked out, so that only field
// symbols and separators remain.
QString FieldsOnly(const QString& format) {
    QString fields;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            fields.append(u' ');
            continue;
        }
        fields.append(quoted ? QChar(u' ') : c);
    }
    return fields;
}

} // namespace

DateTextSettings DateTextSettingsOf(const QLocale& locale) {
    DateTextSettings s;
    // Qt's patterns carry their separators as literals; a slash in them is a
    // slash.
    s.shortDatePattern = Utf8(locale.dateFormat(QLocale::ShortFormat));
    s.dateSeparator = "/";

    const QString time = FieldsOnly(locale.timeFormat(QLocale::ShortFormat));
    const qsizetype hourAt = time.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    const qsizetype designatorAt = time.indexOf(QRegularExpression(QStringLiteral("[aA]")));
    s.twelveHourClock = designatorAt >= 0;
    s.designatorBeforeTime = designatorAt >= 0 && hourAt >= 0 && designatorAt < hourAt;
    if (hourAt >= 0) {
        qsizetype hourEnd = hourAt;
        while (hourEnd < time.size() && time[hourEnd] == time[hourAt])
            ++hourEnd;
        s.leadingZeroHour = hourEnd - hourAt >= 2;
        const qsizetype minuteAt = time.indexOf(u'm', hourEnd);
        if (minuteAt > hourEnd)
            s.timeSeparator = Utf8(time.mid(hourEnd, minuteAt - hourEnd));
    }
    s.amDesignator = Utf8(locale.amText());
    s.pmDesignator = Utf8(locale.pmText());

    for (int month = 1; month <= 12; ++month) {
        s.shortMonthNames[static_cast<std::size_t>(month - 1)] =
            Utf8(locale.monthName(month, QLocale::ShortFormat));
        s.longMonthNames[static_cast<std::size_t>(month - 1)] =
            Utf8(locale.monthName(month, QLocale::LongFormat));
    }
    // Qt counts Monday as 1 and Sunday as 7; the names run from Sunday.
    for (int day = 1; day <= 7; ++day) {
        const auto at = static_cast<std::size_t>(day % 7);
        s.shortDayNames[at] = Utf8(locale.dayName(day, QLocale::ShortFormat));
        s.longDayNames[at] = Utf8(locale.dayName(day, QLocale::LongFormat));
    }
    return s;
}

DateTextSettings SystemDateTextSettings() {
    return DateTextSettingsOf(QLocale::system());
}

} // namespace mirvex
