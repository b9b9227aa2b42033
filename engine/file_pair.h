#pragma once

#include "date_time.h"
#include "run_pass.h"
#include "run_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvex {

class RunHost;

// How file 1 stands against file 2: later or larger, earlier or smaller, or
// the same.
enum class Verdict { File1Greater, File1Less, Same };

// A file without a date counts as earlier than any dated file; two files
// without a date count as the same time.
Verdict CompareDates(const std::optional<TDateTime>& date1, const std::optional<TDateTime>& date2);
Verdict CompareSizes(std::int64_t size1, std::int64_t size2);

// What becomes of a pair: no copy, the winner copied over the loser, or a
// winner on path 2's side held back, since a backup that goes one way never
// writes to path 1's side.
enum class CopyDirection { None, File1OverFile2, File2OverFile1, HeldBack };

// Which file is copied over the other: the winner that syncMethod names
// goes over the loser. No sync method, the same verdict, or autoSync off:
// no copy. `pass` tells which side file 1 lies on.
CopyDirection DecideCopy(Verdict verdict, std::optional<SyncMethod> syncMethod, bool autoSync,
                         Pass pass = Pass::First);

// Compares the files at path1 and path2 by date or by size as the host's
// settings say at this moment, copies the winner over the other when
// automatic synchronisation is on (and the host allows changes), and
// appends the pair's report to the log as one block. Names and paths in the
// report are shown as EscapeForLog gives them.
void CompareFilePair(RunHost& host, const std::string& path1, const std::string& path2);

// What the pairs compared in one folder walk share, set up when it starts
// (a pair compared alone has its own): the offset of local time from UTC
// then in force, which dates every file of the walk (FileFactsOf), and the
// room in which each pair's report is put together, kept from pair to pair.
struct PairRun {
    PairRun();
    std::int64_t utcOffsetSeconds = 0;
    std::string report;
};

// How a pair's report names its files: both full paths as EscapeForLog
// gives them, and whether the name parts of the two paths differ.
struct ShownPair {
    std::string_view path1, path2;
    bool namesDiffer = false;
};

// The same, for files named by an open folder, in the given pass of a run.
struct FileRef;
void CompareFilePair(RunHost& host, PairRun& run, const FileRef& file1, const FileRef& file2,
                     const ShownPair& shown, Pass pass = Pass::First);

} // namespace mirvex
