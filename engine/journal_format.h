#pragma once

// The journal of a run as text. Each entry is one line, so that a run that
// is killed leaves whole lines and at most one line cut off, which a reader
// passes over. A line is a keyword and fields separated by one blank; paths
// are byte strings of any kind, so every byte of a field outside the
// printable ASCII range, the blank and '%' are written as '%' and two hex
// digits.
//
// Each change is noted before it is made, with the identities that let
// undo tell afterwards whether it was made, and whether what it finds is
// what the run put there:
//
//   mirvex-journal 2 START             the first line; START in seconds since 1970
//   folders PATH1 PATH2                the run's two folders (its two files in file
//                                      scope), as the run worked them out
//   replace PATH FOLDER KEPT OLD NEW   a file to be replaced by NEW; the file OLD
//                                      to go to KEPT in the trash ("-": deleted)
//   create-file PATH FOLDER NEW        a file to be created as NEW
//   create-folder PATH FOLDER TEMP     a folder to be created: made as TEMP in FOLDER,
//                                      then renamed to PATH's name (TEMP is missing in
//                                      journals of runs that made folders in place)
//   folder-made INDEX ID               the folder of change INDEX was made: ID
//   not-made INDEX                     the change INDEX (from 0) was not made
//   undone-change INDEX                the change INDEX has been undone
//   undone                             the whole run has been undone
//
// FOLDER is the folder PATH lies in, and ID a folder, as DEVICE:NUMBER; OLD
// and NEW are files as DEVICE:NUMBER:SIZE:SECONDS:NANOSECONDS:OWNER, the
// last-write time in seconds and nanoseconds since 1970, UTC, followed by
// :SECONDS:NANOSECONDS of its birth time where the file system keeps one
// (missing in journals written before birth times were kept).

#include "file_system.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvex::journal {

using platform::FileIdentity;
using platform::FolderId;

enum class ChangeKind { ReplacedFile, CreatedFile, CreatedFolder };

struct Change {
    ChangeKind kind = ChangeKind::CreatedFile;
    std::string path;        // absolute, without symbolic links
    FolderId folder;         // the folder PATH lies in, as the run found it
    platform::KeptFile kept; // how a replaced file was kept; nothing when it was deleted
    FileIdentity old;        // the file replaced
    FileIdentity written;    // for files: what the run wrote
    std::string madeAs;      // for folders: the temporary name it is made under first
    friend bool operator==(const Change&, const Change&) = default;
};

// The two folders a run compared (the two files of a file-pair run).
struct RunFolders {
    std::string path1, path2;
    friend bool operator==(const RunFolders&, const RunFolders&) = default;
};

// A journal as read back.
struct Contents {
    std::int64_t startSeconds = 0;
    std::optional<RunFolders> folders;         // none in a journal written without them
    std::vector<Change> changes;               // in the order they were noted
    std::vector<std::optional<FolderId>> made; // for folders: the folder made, if noted
    std::vector<bool> settled;                 // undone already, or never made
    bool undone = false;
};

// Each line with its line break.
std::string HeaderLine(std::int64_t startSeconds);
std::string FoldersLine(const RunFolders& folders);
std::string ChangeLine(const Change& change);
std::string FolderMadeLine(std::size_t index, const FolderId& made);
std::string NotMadeLine(std::size_t index);
std::string ChangeUndoneLine(std::size_t index);
std::string RunUndoneLine();

// Nothing when the text does not start with a whole header line of this
// version. Lines it does not know, and a last line without its line break,
// are passed over.
std::optional<Contents> ParseJournal(std::string_view text);

// One field, and back; nothing for a field that is not well formed.
std::string EncodedField(std::string_view bytes);
std::optional<std::string> DecodedField(std::string_view field);

} // namespace mirvex::journal
