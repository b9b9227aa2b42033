#include "journal_format.h"

#include <charconv>

namespace mirvex::journal {

namespace {

constexpr std::string_view kMagic = "mirvex-journal";
constexpr std::string_view kVersion = "1";
constexpr std::string_view kReplaced = "replaced";
constexpr std::string_view kCreatedFile = "created-file";
constexpr std::string_view kCreatedFolder = "created-folder";
constexpr std::string_view kChangeUndone = "undone-change";
constexpr std::string_view kRunUndone = "undone";
// An empty field would vanish between two blanks.
constexpr std::string_view kEmptyField = "-";

bool Plain(unsigned char byte) {
    return byte > 0x20 && byte < 0x7F && byte != '%';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t blank = line.find(' ', at);
        fields.push_back(line.substr(at, blank == std::string_view::npos ? blank : blank - at));
        if (blank == std::string_view::npos)
            return fields;
        at = blank + 1;
    }
}

template <typename Number> std::optional<Number> NumberIn(std::string_view field) {
    Number value{};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

std::string WrittenFields(const WrittenFile& written) {
    return std::to_string(written.size) + " " + std::to_string(written.lastWriteSeconds) + " " +
           std::to_string(written.lastWriteNanoseconds);
}

std::optional<WrittenFile> WrittenIn(const std::vector<std::string_view>& fields,
                                     std::size_t first) {
    const auto size = NumberIn<std::int64_t>(fields[first]);
    const auto seconds = NumberIn<std::int64_t>(fields[first + 1]);
    const auto nanoseconds = NumberIn<std::int32_t>(fields[first + 2]);
    if (!size || !seconds || !nanoseconds)
        return std::nullopt;
    return WrittenFile{*size, *seconds, *nanoseconds};
}

std::optional<Change> ChangeIn(const std::vector<std::string_view>& fields) {
    Change change;
    const std::string_view keyword = fields[0];
    std::size_t expected;
    if (keyword == kReplaced) {
        change.kind = ChangeKind::ReplacedFile, expected = 6;
    } else if (keyword == kCreatedFile) {
        change.kind = ChangeKind::CreatedFile, expected = 5;
    } else if (keyword == kCreatedFolder) {
        change.kind = ChangeKind::CreatedFolder, expected = 2;
    } else {
        return std::nullopt;
    }
    if (fields.size() != expected)
        return std::nullopt;
    auto path = DecodedField(fields[1]);
    if (!path || path->empty())
        return std::nullopt;
    change.path = std::move(*path);
    if (change.kind == ChangeKind::CreatedFolder)
        return change;
    if (change.kind == ChangeKind::ReplacedFile) {
        auto kept = DecodedField(fields[2]);
        if (!kept)
            return std::nullopt;
        change.keptAt = std::move(*kept);
    }
    const auto written = WrittenIn(fields, expected - 3);
    if (!written)
        return std::nullopt;
    change.written = *written;
    return change;
}

} // namespace

std::string EncodedField(std::string_view bytes) {
    if (bytes.empty())
        return std::string(kEmptyField);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string field;
    field.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (Plain(byte) && !(bytes.size() == 1 && c == kEmptyField[0])) {
            field.push_back(c);
        } else {
            field.push_back('%');
            field.push_back(kHex[byte >> 4]);
            field.push_back(kHex[byte & 0x0F]);
        }
    }
    return field;
}

std::optional<std::string> DecodedField(std::string_view field) {
    if (field == kEmptyField)
        return std::string();
    if (field.empty())
        return std::nullopt;
    std::string bytes;
    bytes.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte == '%') {
            if (i + 2 >= field.size())
                return std::nullopt;
            const int high = HexValue(field[i + 1]);
            const int low = HexValue(field[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (Plain(byte)) {
            bytes.push_back(field[i]);
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

std::string HeaderLine(std::int64_t startSeconds) {
    return std::string(kMagic) + " " + std::string(kVersion) + " " + std::to_string(startSeconds) +
           "\n";
}

std::string ChangeLine(const Change& change) {
    std::string line;
    switch (change.kind) {
    case ChangeKind::ReplacedFile:
        line = std::string(kReplaced) + " " + EncodedField(change.path) + " " +
               EncodedField(change.keptAt) + " " + WrittenFields(change.written);
        break;
    case ChangeKind::CreatedFile:
        line = std::string(kCreatedFile) + " " + EncodedField(change.path) + " " +
               WrittenFields(change.written);
        break;
    case ChangeKind::CreatedFolder:
        line = std::string(kCreatedFolder) + " " + EncodedField(change.path);
        break;
    }
    return line + "\n";
}

std::string ChangeUndoneLine(std::size_t index) {
    return std::string(kChangeUndone) + " " + std::to_string(index) + "\n";
}

std::string RunUndoneLine() {
    return std::string(kRunUndone) + "\n";
}

std::optional<Contents> ParseJournal(std::string_view text) {
    Contents contents;
    bool headerSeen = false;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1) {
        const std::vector<std::string_view> fields = Fields(text.substr(at, end - at));
        if (!headerSeen) {
            if (fields.size() != 3 || fields[0] != kMagic || fields[1] != kVersion)
                return std::nullopt;
            const auto start = NumberIn<std::int64_t>(fields[2]);
            if (!start)
                return std::nullopt;
            contents.startSeconds = *start;
            headerSeen = true;
        } else if (fields.size() == 2 && fields[0] == kChangeUndone) {
            const auto index = NumberIn<std::size_t>(fields[1]);
            if (index && *index < contents.changes.size())
                contents.changesUndone[*index] = true;
        } else if (fields.size() == 1 && fields[0] == kRunUndone) {
            contents.undone = true;
        } else if (auto change = ChangeIn(fields)) {
            contents.changes.push_back(std::move(*change));
            contents.changesUndone.push_back(false);
        }
    }
    if (!headerSeen)
        return std::nullopt;
    return contents;
}

} // namespace mirvex::journal
