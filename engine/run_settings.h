#pragma once

namespace mirvex {

// The choices a run is made with, as the window's radio groups offer them
// (in the order of their items). A host that has no choice to give, such as
// a radio group with no item selected, gives none: a run without a scope
// compares nothing, a pair without a comparison method gets no verdict, and
// one without a sync method is not copied.

// What a run compares: the two files named, or the folders the paths name.
enum class RunScope { FilePair, Folders };

// How the two files of a pair are told apart.
enum class ComparisonMethod { ByDate, BySize };

// Which file of a pair that differs is copied over the other. The third
// choice is a backup that goes one way: the newer or larger file wins, but
// only a winner on path 1's side is copied, and nothing on path 1's side is
// ever written or created.
enum class SyncMethod { OlderOrSmallerWins, NewerOrLargerWins, OnlyIntoPath2 };

} // namespace mirvex
