#pragma once

#include <string>

namespace mirvex {

class RunHost;

// How a run ended: it ran its course, Stop ended it, or it never started
// because a path of a folder run named nothing.
enum class RunEnd { Finished, Stopped, Refused };

struct RunResult {
    RunEnd end = RunEnd::Finished;
    // For a refused run: why, naming each path, in the user's language.
    std::string refusal;
};

// The Run command: reads both paths and the scope; in folder scope works
// out the folder each path means, and refuses the run, doing nothing at
// all, when one means none (WhatFolderPathMeans, path_parts.h). Then reads
// whether changes are allowed: a run that may change anything makes its
// journal, with the two folders it works on, before anything else; a dry
// run makes none and stays a dry run to its end. Then clears the
// stop flag, disables Run, clears the log and writes the start line;
// compares the file pair, or walks the folders (and, when two-way is on and
// Stop was not asked for, walks back from side 2); finally enables Run,
// says so when Stop ended the run, and writes the closing line. Run is
// enabled again on every way out, an error included.
RunResult RunCommand(RunHost& host);

// The Stop command: asks a running folder walk to end and enables Run.
void StopCommand(RunHost& host);

// For a command that reads or clears the log while a folder run yields
// (Save, Clear): the run's copies that wait are made now, and what the
// log held back for them is told, so that the command finds the log as a
// run that made each copy at once would have left it.
void CommitWaitingCopies(RunHost& host);

} // namespace mirvex
