/*
 * Turns the record of a run's changes into lines of text and back. Each line is a keyword and its
 * fields, parted by single blanks and ended by a newline; the writers only return such a line, so
 * storing it is the caller's part. ParseJournal checks the header, then hands each later line to
 * ReadLine, which builds up one Contents. A change's line holds no number of its own: later lines
 * name the change by its position among the changes, counted from 0, so the order of writing
 * matters.
 */
#include "journal_format.h"

#include "hex_text.h"

#include <charconv>
#include <cstddef>

namespace mirvex::journal {

namespace {

// Writers and reader share these words, so changing one changes what can still be read: another
// magic word or version refuses the whole text, while an unknown keyword on a later line is passed
// over without a word.
constexpr std::string_view kMagic = "mirvex-journal";
constexpr std::string_view kVersion = "2";
constexpr std::string_view kFolders = "folders";
constexpr std::string_view kReplace = "replace";
constexpr std::string_view kCreateFile = "create-file";
constexpr std::string_view kCreateFolder = "create-folder";
constexpr std::string_view kFolderMade = "folder-made";
constexpr std::string_view kNotMade = "not-made";
constexpr std::string_view kChangeUndone = "undone-change";
constexpr std::string_view kRunUndone = "undone";
// An empty field would vanish between two blanks.
constexpr std::string_view kEmptyField = "-";

// True for a byte that may stand in a field as it is. The blank and the newline part fields and
// lines and '%' starts an escape, so none of them may pass; bytes from 0x7F up are left out too,
// which keeps a field pure ASCII.
bool Plain(unsigned char byte) {
    return byte > 0x20 && byte < 0x7F && byte != '%';
}

// Takes lower-case digits as well, though EncodedField writes upper-case ones. The -1 for any
// other character lets DecodedField refuse a broken escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Keeps empty pieces, so n separators give n + 1 fields and even an empty line gives one: callers
// may read fields[0] unchecked. The pieces are views into `line` and must not outlive its text.
std::vector<std::string_view> Split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = line.find(separator, at);
        fields.push_back(line.substr(at, next == std::string_view::npos ? next : next - at));
        if (next == std::string_view::npos)
            return fields;
        at = next + 1;
    }
}

template <typename Number> std::optional<Number> NumberIn(std::string_view field) {
    Number value{};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The number must fill the field: "12x", an empty field and a value too large for the type all
    // give nothing.
    if (error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

std::string FolderField(const FolderId& folder) {
    return platform::FileKeyText(folder);
}

// The parts are read back by position in FileIn, so their order here is fixed: key, size, write
// time, owner, then the birth time if there is one.
std::string FileField(const FileIdentity& file) {
    std::string field = platform::FileKeyText(file.key) + ":" + std::to_string(file.size) + ":" +
                        std::to_string(file.lastWriteSeconds) + ":" +
                        std::to_string(file.lastWriteNanoseconds) + ":" +
                        std::to_string(file.owner);
    if (file.born)
        field +=
            ":" + std::to_string(file.born->seconds) + ":" + std::to_string(file.born->nanoseconds);
    return field;
}

std::optional<FolderId> FolderIn(std::string_view field) {
    return platform::FileKeyFrom(Split(field, ':'));
}

std::optional<FileIdentity> FileIn(std::string_view field) {
    const auto parts = Split(field, ':');
    const std::size_t keyFields = platform::FileKeyFields();
    // The birth time's two fields came later: a field without them is read
    // as before.
    const bool withBirth = parts.size() == keyFields + 6;
    // If the key took two parts, 6 or 8 parts would pass and 7 would not, as half a birth time is
    // no use. This check also has to come before the indexing below, which relies on the parts
    // being there.
    if (parts.size() != keyFields + 4 && !withBirth)
        return std::nullopt;
    const auto key = platform::FileKeyFrom(
        {parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(keyFields)});
    const auto size = NumberIn<std::int64_t>(parts[keyFields]);
    const auto seconds = NumberIn<std::int64_t>(parts[keyFields + 1]);
    const auto nanoseconds = NumberIn<std::int32_t>(parts[keyFields + 2]);
    const auto owner = NumberIn<std::uint32_t>(parts[keyFields + 3]);
    if (!key || !size || !seconds || !nanoseconds || !owner)
        return std::nullopt;
    FileIdentity file{{*size, *seconds, *nanoseconds}, *key, *owner};
    if (withBirth) {
        const auto bornSeconds = NumberIn<std::int64_t>(parts[keyFields + 4]);
        const auto bornNanoseconds = NumberIn<std::int32_t>(parts[keyFields + 5]);
        if (!bornSeconds || !bornNanoseconds)
            return std::nullopt;
        file.born = platform::BirthTime{*bornSeconds, *bornNanoseconds};
    }
    return file;
}

// The fields of each kind of change after its keyword.
std::optional<Change> ChangeIn(const std::vector<std::string_view>& fields) {
    Change change;
    const std::string_view keyword = fields[0];
    // Counts the keyword too: a replaced file has keyword, path, folder, kept name, old and
    // written file, which makes 6.
    std::size_t expected;
    if (keyword == kReplace) {
        change.kind = ChangeKind::ReplacedFile, expected = 6;
    } else if (keyword == kCreateFile) {
        change.kind = ChangeKind::CreatedFile, expected = 4;
    } else if (keyword == kCreateFolder) {
        change.kind = ChangeKind::CreatedFolder, expected = 3;
    } else {
        return std::nullopt;
    }
    // A folder's temporary name came later: a line without it is read as
    // before.
    const bool withoutTemporaryName =
        change.kind == ChangeKind::CreatedFolder && fields.size() == expected;
    // Raised just once, to 4, so a folder line with 5 fields or more still fails the check that
    // follows.
    if (change.kind == ChangeKind::CreatedFolder && !withoutTemporaryName)
        ++expected;
    if (fields.size() != expected)
        return std::nullopt;
    auto path = DecodedField(fields[1]);
    const auto folder = FolderIn(fields[2]);
    if (!path || path->empty() || !folder)
        return std::nullopt;
    change.path = std::move(*path);
    change.folder = *folder;
    if (change.kind == ChangeKind::CreatedFolder) {
        if (withoutTemporaryName)
            return change;
        auto madeAs = DecodedField(fields[3]);
        if (!madeAs)
            return std::nullopt;
        change.madeAs = std::move(*madeAs);
        return change;
    }
    if (change.kind == ChangeKind::ReplacedFile) {
        auto kept = DecodedField(fields[3]);
        const auto old = FileIn(fields[4]);
        if (!kept || !old)
            return std::nullopt;
        change.kept.text = std::move(*kept);
        change.old = *old;
    }
    // The written file comes last for both kinds that get here: field 5 of a replaced file, field
    // 3 of a created one.
    const auto written = FileIn(fields[expected - 1]);
    if (!written)
        return std::nullopt;
    change.written = *written;
    return change;
}

// A line that refers to an earlier change by its index.
std::optional<std::size_t> IndexIn(const std::vector<std::string_view>& fields,
                                   std::string_view keyword, std::size_t count,
                                   const Contents& contents) {
    if (fields.size() != count || fields[0] != keyword)
        return std::nullopt;
    const auto index = NumberIn<std::size_t>(fields[1]);
    // Only a change already read can be named. ReadLine relies on this when it indexes `changes`,
    // `made` and `settled` without a check.
    if (!index || *index >= contents.changes.size())
        return std::nullopt;
    return index;
}

// Reads one line after the header into `contents`.
void ReadLine(const std::vector<std::string_view>& fields, Contents& contents) {
    // A line that fits none of these forms is skipped and the reading goes on. If a folder is
    // reported made twice, the later line counts.
    if (const auto index = IndexIn(fields, kFolderMade, 3, contents)) {
        if (contents.changes[*index].kind == ChangeKind::CreatedFolder)
            contents.made[*index] = FolderIn(fields[2]);
    } else if (const auto notMade = IndexIn(fields, kNotMade, 2, contents)) {
        contents.settled[*notMade] = true;
    } else if (const auto undone = IndexIn(fields, kChangeUndone, 2, contents)) {
        contents.settled[*undone] = true;
    } else if (fields.size() == 1 && fields[0] == kRunUndone) {
        contents.undone = true;
    } else if (fields.size() == 3 && fields[0] == kFolders) {
        auto path1 = DecodedField(fields[1]);
        auto path2 = DecodedField(fields[2]);
        // The first readable folders line wins; later ones change nothing.
        if (path1 && path2 && !contents.folders)
            contents.folders = RunFolders{std::move(*path1), std::move(*path2)};
    } else if (auto change = ChangeIn(fields)) {
        // The three lists grow together, so that one index fits them all.
        contents.changes.push_back(std::move(*change));
        contents.made.emplace_back();
        contents.settled.push_back(false);
    }
}

} // namespace

// Gives text without blanks or newlines that DecodedField turns back into the same bytes: "a b%"
// becomes "a%20b%25".
std::string EncodedField(std::string_view bytes) {
    if (bytes.empty())
        return std::string(kEmptyField);
    std::string field;
    field.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // A lone "-" would read back as an empty field, so it is written as "%2D"; in longer text,
        // such as "a-b", the sign stays as it is.
        if (Plain(byte) && !(bytes.size() == 1 && c == kEmptyField[0])) {
            field.push_back(c);
        } else {
            field.push_back('%');
            AppendHex(field, byte, 2);
        }
    }
    return field;
}

// Strict: a raw byte that EncodedField would have escaped makes the whole field unreadable. Empty
// bytes come only from "-", never from an empty field.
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
            // Both digits must lie inside the field: at i = 0, "%4" is refused, while "%41" gives
            // 4 * 16 + 1 = 65, the letter A.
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

std::string FoldersLine(const RunFolders& folders) {
    return std::string(kFolders) + " " + EncodedField(folders.path1) + " " +
           EncodedField(folders.path2) + "\n";
}

// The order and number of fields must match what ChangeIn expects for each kind.
std::string ChangeLine(const Change& change) {
    std::string line;
    const std::string place = EncodedField(change.path) + " " + FolderField(change.folder);
    switch (change.kind) {
    case ChangeKind::ReplacedFile:
        line = std::string(kReplace) + " " + place + " " + EncodedField(change.kept.text) + " " +
               FileField(change.old) + " " + FileField(change.written);
        break;
    case ChangeKind::CreatedFile:
        line = std::string(kCreateFile) + " " + place + " " + FileField(change.written);
        break;
    case ChangeKind::CreatedFolder:
        line = std::string(kCreateFolder) + " " + place;
        // Left out when empty, which gives the shorter line of 3 fields that ChangeIn also takes.
        if (!change.madeAs.empty())
            line += " " + EncodedField(change.madeAs);
        break;
    }
    return line + "\n";
}

std::string FolderMadeLine(std::size_t index, const FolderId& made) {
    return std::string(kFolderMade) + " " + std::to_string(index) + " " + FolderField(made) + "\n";
}

// Read back, this and ChangeUndoneLine have the same effect: both mark the change as settled.
std::string NotMadeLine(std::size_t index) {
    return std::string(kNotMade) + " " + std::to_string(index) + "\n";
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
    // Only text up to a newline counts as a line, so a last line cut off in the middle of writing
    // is left unread.
    for (std::size_t end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1) {
        const std::vector<std::string_view> fields = Split(text.substr(at, end - at), ' ');
        if (headerSeen) {
            ReadLine(fields, contents);
            continue;
        }
        // The first line must be the header, or nothing is returned at all; after it, no line can
        // make the parse fail.
        if (fields.size() != 3 || fields[0] != kMagic || fields[1] != kVersion)
            return std::nullopt;
        const auto start = NumberIn<std::int64_t>(fields[2]);
        if (!start)
            return std::nullopt;
        contents.startSeconds = *start;
        headerSeen = true;
    }
    if (!headerSeen)
        return std::nullopt;
    return contents;
}

} // namespace mirvex::journal
