#pragma once

namespace mirvex {

// Which pass of a run is under way. The first compares path 1's side (file
// 1 of each pair) with path 2's; the second, a two-way run's way back,
// lists path 2's side, so file 1 of each pair lies on path 2's side and
// file 2 on path 1's. A file-pair run has only a first pass.
enum class Pass { First, Second };

} // namespace mirvex
