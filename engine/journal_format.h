#pragma once

// The journal of a run as text. Each entry is one line, so that a run that
// is killed leaves whole lines and at most one line cut off, which a reader
// passes over. A line is a keyword and fields separated by one blank; paths
// are byte strings of any kind, so every byte of a field outside the
// printable ASCII range, the blank and '%' are written as '%' and two hex
// digits.
//
//   mirvex-journal 1 START          the first line; START in seconds since 1970
//   replaced PATH KEPT SIZE S NS    a file replaced; its old content went to KEPT
//   created-file PATH SIZE S NS     a file created
//   created-folder PATH             a folder created
//   undone-change INDEX             the change INDEX (from 0) has been undone
//   undone                          the whole run has been undone
//
// SIZE, S and NS are the size and the last-write time (seconds and
// nanoseconds since 1970, UTC) of what the run wrote.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvex::journal {

// What the run wrote into a file, to tell later whether the file still
// holds it.
struct WrittenFile {
    std::int64_t size = 0;
    std::int64_t lastWriteSeconds = 0;
    std::int32_t lastWriteNanoseconds = 0;
    friend bool operator==(const WrittenFile&, const WrittenFile&) = default;
};

enum class ChangeKind { ReplacedFile, CreatedFile, CreatedFolder };

struct Change {
    ChangeKind kind = ChangeKind::CreatedFile;
    std::string path;    // absolute, without symbolic links
    std::string keptAt;  // a replaced file's old content; empty when it was not kept
    WrittenFile written; // for files
    friend bool operator==(const Change&, const Change&) = default;
};

// A journal as read back.
struct Contents {
    std::int64_t startSeconds = 0;
    std::vector<Change> changes;     // in the order they were made
    std::vector<bool> changesUndone; // one for each change
    bool undone = false;
};

// Each line with its line break.
std::string HeaderLine(std::int64_t startSeconds);
std::string ChangeLine(const Change& change);
std::string ChangeUndoneLine(std::size_t index);
std::string RunUndoneLine();

// Nothing when the text does not start with a whole header line. Lines it
// does not know, and a last line without its line break, are passed over.
std::optional<Contents> ParseJournal(std::string_view text);

// One field, and back; nothing for a field that is not well formed.
std::string EncodedField(std::string_view bytes);
std::optional<std::string> DecodedField(std::string_view field);

} // namespace mirvex::journal
