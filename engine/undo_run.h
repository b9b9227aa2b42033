#pragma once

namespace mirvex {

class RunHost;

// The Undo command: takes the latest run whose journal is not marked undone
// and reverses its changes, newest first, writing each step as a line of
// the log between a start line and a closing line:
//  - a replaced file that still holds what the run wrote (same size and
//    last-write time) gets its old content back from the trash, and what
//    the run wrote goes to the trash in its place;
//  - a created file that still holds what the run wrote goes to the trash;
//  - a created folder that is empty is removed.
// Anything changed or gone since the run is left alone, with a line saying
// so. A step that fails is told to the host as a failed step. Each step
// dealt with is marked in the journal, so an undo that is stopped or killed
// goes on where it ended; the run is marked undone once every step is dealt
// with. Nothing is done through a symbolic link: every folder on a noted
// path is opened without following one.
void UndoLastRun(RunHost& host);

} // namespace mirvex
