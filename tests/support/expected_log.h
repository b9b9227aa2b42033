#pragma once

// The run log's texts as a test expects them, written out here once and
// independently of the code that writes them, for every test program. The
// paths given may be written with '/': they show with the system's separator.

#include <cstdint>
#include <string>

namespace mirvex::test {

// The line that opens a run, and the one that closes it.
std::string StartLine();
std::string ClosingLine();

// The block that opens the walk of one folder against another.
std::string HeaderBlock(const std::string& folder1, const std::string& folder2);

// The line a walk gives for each entry it finds, with its empty line.
std::string EntryLine(const std::string& name);

// The first lines of every pair's report: the two paths and the two sizes
// (-1 for a file that does not open).
std::string NameAndSizeLines(const std::string& path1, const std::string& path2, std::int64_t size1,
                             std::int64_t size2);

// The verdict line of a pair compared by size.
std::string SizeVerdictLine(std::int64_t size1, std::int64_t size2);

// A whole report of a pair compared by size, with its empty line; `copied`
// when a copy took place after the verdict.
std::string SizeReport(const std::string& path1, const std::string& path2, std::int64_t size1,
                       std::int64_t size2, bool copied);

} // namespace mirvex::test
