#include "strftime_patterns.h"

namespace mirvex::platform {

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Builds a pattern from literal text and fields.
class PatternWriter {
public:
    void Literal(char c) { literal_.push_back(c); }
    void Field(std::string_view field) {
        EndLiteral();
        pattern_.append(field);
    }
    std::string Finish() {
        EndLiteral();
        return std::move(pattern_);
    }

private:
    // A run of literal text goes in quotes when a letter in it could be
    // read as a field.
    void EndLiteral() {
        bool quote = false;
        for (const char c : literal_)
            quote = quote || IsAsciiLetter(c) || c == '\'';
        if (!quote) {
            pattern_.append(literal_);
        } else {
            pattern_.push_back('\'');
            for (const char c : literal_) {
                pattern_.push_back(c);
                if (c == '\'')
                    pattern_.push_back('\'');
            }
            pattern_.push_back('\'');
        }
        literal_.clear();
    }

    std::string pattern_;
    std::string literal_;
};

// The field of a conversion, with or without its leading zero; empty for
// one without a field.
std::string_view FieldOf(char conversion, bool noPadding) {
    switch (conversion) {
    case 'Y':
        return "yyyy";
    case 'y':
        return "yy";
    case 'm':
        return noPadding ? "M" : "MM";
    case 'd':
        return noPadding ? "d" : "dd";
    case 'e':
        return "d";
    case 'b':
    case 'h':
        return "MMM";
    case 'B':
        return "MMMM";
    case 'a':
        return "ddd";
    case 'A':
        return "dddd";
    case 'H':
        return noPadding ? "H" : "HH";
    case 'k':
        return "H";
    case 'I':
        return noPadding ? "h" : "hh";
    case 'l':
        return "h";
    case 'M':
        return "mm";
    case 'S':
        return "ss";
    case 'p':
    case 'P':
        return "tt";
    default:
        return {};
    }
}

// The short forms, as formats of their own.
std::string_view ShortFormOf(char conversion) {
    switch (conversion) {
    case 'D':
        return "%m/%d/%y";
    case 'F':
        return "%Y-%m-%d";
    case 'T':
        return "%H:%M:%S";
    case 'R':
        return "%H:%M";
    default:
        return {};
    }
}

void Write(PatternWriter& out, std::string_view format, std::string_view twelveHourTime) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.Literal(format[i]);
            continue;
        }
        // Flags, a width, and the E and O modifiers (an era's years, a
        // script's digits), of which only '-' changes the field.
        bool noPadding = false;
        std::size_t at = i + 1;
        while (at < format.size() &&
               std::string_view("-_0^#").find(format[at]) != std::string_view::npos)
            noPadding = noPadding || format[at++] == '-';
        while (at < format.size() && format[at] >= '0' && format[at] <= '9')
            ++at;
        if (at < format.size() && (format[at] == 'E' || format[at] == 'O'))
            ++at;
        if (at >= format.size())
            return;
        i = at;
        const char conversion = format[at];
        if (conversion == '%')
            out.Literal('%');
        else if (conversion == 'n' || conversion == 't')
            out.Literal(' ');
        else if (conversion == 'r')
            Write(out, twelveHourTime.empty() ? "%I:%M:%S %p" : twelveHourTime, {});
        else if (const std::string_view shortForm = ShortFormOf(conversion); !shortForm.empty())
            Write(out, shortForm, {});
        else
            out.Field(FieldOf(conversion, noPadding));
    }
}

} // namespace

std::string PatternOfStrftime(std::string_view format, std::string_view twelveHourTime) {
    PatternWriter out;
    Write(out, format, twelveHourTime);
    return out.Finish();
}

} // namespace mirvex::platform
