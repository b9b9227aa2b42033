#pragma once

namespace mirvex {

class RunHost;

// The Run command: reads both paths, clears the stop flag, disables Run,
// clears the log and writes the start line; then compares the file pair, or
// walks the folders (and, when two-way is on, walks back from side 2);
// finally enables Run and writes the closing line. Run is enabled again on
// every way out, an error included.
void RunCommand(RunHost& host);

// The Stop command: asks a running folder walk to end and enables Run.
void StopCommand(RunHost& host);

} // namespace mirvex
