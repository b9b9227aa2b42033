/*
 * Splits the line in one pass with an index that only moves forward: past the program's name, then
 * by turns over blanks and through one argument.
 */
#include "command_line_split.h"

namespace mirvex::platform {

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

} // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& line) {
    std::size_t at = 0;
    // The program's name: quotes group, backslashes are plain.
    bool quoted = false;
    // A quote left open here takes the rest of the line into the name, and no arguments remain.
    while (at < line.size() && (quoted || !IsBlank(line[at]))) {
        if (line[at] == L'"')
            quoted = !quoted;
        ++at;
    }
    std::vector<std::wstring> arguments;
    while (true) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        if (at >= line.size())
            break;
        std::wstring argument;
        quoted = false;
        while (at < line.size() && (quoted || !IsBlank(line[at]))) {
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == L'\\') {
                ++backslashes;
                ++at;
            }
            if (at >= line.size() || line[at] != L'"') {
                argument.append(backslashes, L'\\');
                // The character after them, if it belongs to the argument.
                if (backslashes == 0) {
                    // With no backslashes before it, this character has passed the loop's test.
                    // After a run it may be a blank or the end, so the next pass tests it first.
                    argument.push_back(line[at]);
                    ++at;
                }
                continue;
            }
            // A quote after the backslashes.
            const bool endsArgument = at + 1 >= line.size() || IsBlank(line[at + 1]);
            // In "C:\a b\" the last backslash is a run of one before the final quote: it is kept
            // and the quote closes.
            if (quoted && backslashes % 2 == 1 && endsArgument) {
                argument.append(backslashes, L'\\');
                quoted = false;
                ++at;
                continue;
            }
            argument.append(backslashes / 2, L'\\');
            if (backslashes % 2 == 1) {
                argument.push_back(L'"');
            } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                // "" inside quotes is a quote, as the C runtime reads it.
                argument.push_back(L'"');
                // Steps over the first quote of the pair, the shared step below over the second;
                // quoting stays on.
                ++at;
            } else {
                quoted = !quoted;
            }
            ++at;
        }
        // Pushed even when empty, so "" on its own counts as an argument.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

} // namespace mirvex::platform
