/*
 * Turns the texts a system locale supplies into the program's date and time settings. An empty
 * text leaves the default in place, field by field. The time format is not copied: it is split
 * into fields and literal text, from which the clock type, leading zero, designator position and
 * separator are read. A layout that one separator cannot describe falls back to a colon.
 */
#include "locale_date_settings.h"

#include <optional>
#include <string_view>
#include <vector>

namespace mirvex {

namespace {

// A piece of a time format: a run of one field letter, or literal text.
struct TimePiece {
    char field = '\0'; // '\0' for literal text
    std::size_t count = 0;
    std::string text;
};

bool IsTimeField(char c) {
    return c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't';
}

// The format as pieces, quotes resolved ('' is one quote), literal text
// joined into one piece between two fields.
std::vector<TimePiece> TimePieces(std::string_view format) {
    std::vector<TimePiece> pieces;
    // Text is added to the last piece if that is literal, so two literal pieces never stand side
    // by side. TextBetween relies on this. As an example, "h:mm tt" becomes h once, ":", m twice,
    // " ", t twice.
    auto literal = [&pieces]() -> std::string& {
        if (pieces.empty() || pieces.back().field != '\0')
            pieces.emplace_back();
        return pieces.back().text;
    };
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'') {
            ++i;
            if (i < format.size() && format[i] == '\'') {
                literal().push_back('\'');
                ++i;
                continue;
            }
            // Inside quotes, field letters are plain text: "H'h'mm" gives H, the text "h", then
            // mm. A quote left open runs to the end of the format.
            while (i < format.size()) {
                if (format[i] == '\'') {
                    if (i + 1 < format.size() && format[i + 1] == '\'') {
                        literal().push_back('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal().push_back(format[i++]);
            }
            continue;
        }
        if (!IsTimeField(c)) {
            literal().push_back(c);
            ++i;
            continue;
        }
        TimePiece field{c, 0, {}};
        while (i < format.size() && format[i] == c) {
            ++field.count;
            ++i;
        }
        pieces.push_back(field);
    }
    return pieces;
}

// Where the first piece of the field `letters` stands.
std::optional<std::size_t> FieldAt(const std::vector<TimePiece>& pieces, std::string_view letters) {
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].field != '\0' && letters.find(pieces[i].field) != std::string_view::npos)
            return i;
    return std::nullopt;
}

// The literal text between two fields that stand next to each other.
std::optional<std::string> TextBetween(const std::vector<TimePiece>& pieces, std::size_t from,
                                       std::size_t to) {
    // Adjacent fields, as in "HHmm", have an empty text between them, which differs from no
    // answer. There is none when another field stands between, as in "h tt:mm", or when `to` is
    // not behind `from`.
    if (to == from + 1)
        return std::string();
    if (to == from + 2 && pieces[from + 1].field == '\0')
        return pieces[from + 1].text;
    return std::nullopt;
}

void ReadClock(DateTextSettings& s, std::string_view format) {
    const std::vector<TimePiece> pieces = TimePieces(format);
    const auto hour = FieldAt(pieces, "hH");
    // Without an hour field the format says nothing usable, and all clock settings stay as they
    // were.
    if (!hour)
        return;
    const auto designator = FieldAt(pieces, "t");
    s.twelveHourClock = pieces[*hour].field == 'h';
    s.leadingZeroHour = pieces[*hour].count >= 2;
    s.designatorBeforeTime = designator && *designator < *hour;
    // A 12-hour format that shows no designator gets none, even if the locale supplied the texts.
    if (s.twelveHourClock && !designator) {
        s.amDesignator.clear();
        s.pmDesignator.clear();
    }

    const auto minute = FieldAt(pieces, "m");
    const auto second = FieldAt(pieces, "s");
    std::optional<std::string> separator;
    if (minute && *minute > *hour)
        separator = TextBetween(pieces, *hour, *minute);
    if (separator && second) {
        // Seconds stand behind the minutes, joined the same way, and
        // nothing follows them but blanks and the designator.
        bool onlyBlanksAndDesignatorAfter = true;
        for (std::size_t i = *second + 1; i < pieces.size(); ++i)
            onlyBlanksAndDesignatorAfter =
                onlyBlanksAndDesignatorAfter &&
                (pieces[i].field == 't' ||
                 (pieces[i].field == '\0' &&
                  pieces[i].text.find_first_not_of(' ') == std::string::npos));
        // A missing text counts as different here. "HH.mm.ss" keeps "."; "H'h'mm'm'ss" has "h" and
        // then "m", so its separator is dropped.
        if (*second < *minute || TextBetween(pieces, *minute, *second) != separator ||
            !onlyBlanksAndDesignatorAfter)
            separator.reset();
    }
    // The colon stands in only when no separator was found or it was dropped; an empty one, from
    // "HHmm", is kept.
    s.timeSeparator = separator.value_or(":");
}

// `from` needs at least as many entries as `to`. Names are replaced one at a time, so a partly
// filled list still keeps the defaults for its gaps.
void CopyNames(auto& to, const auto& from) {
    for (std::size_t i = 0; i < to.size(); ++i)
        if (!from[i].empty())
            to[i] = from[i];
}

} // namespace

DateTextSettings DateTextSettingsOf(const platform::LocaleTexts& texts) {
    DateTextSettings s;
    if (!texts.shortDatePattern.empty())
        s.shortDatePattern = texts.shortDatePattern;
    if (!texts.dateSeparator.empty())
        s.dateSeparator = texts.dateSeparator;
    if (!texts.amText.empty())
        s.amDesignator = texts.amText;
    if (!texts.pmText.empty())
        s.pmDesignator = texts.pmText;
    // Must follow the designator texts above, because it may clear them.
    ReadClock(s, texts.timeFormat);
    CopyNames(s.shortMonthNames, texts.shortMonthNames);
    CopyNames(s.longMonthNames, texts.longMonthNames);
    CopyNames(s.shortDayNames, texts.shortDayNames);
    CopyNames(s.longDayNames, texts.longDayNames);
    return s;
}

} // namespace mirvex
