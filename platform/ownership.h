#pragma once

// Whether what the program keeps for the user, and relies on to undo a run,
// is the user's alone: the folder of the journals, each journal, and each
// trash folder. Another user who could write there could plant a journal
// or a trashed file for undo to act on.

namespace mirvex::platform {

enum class Ownership {
    Own,          // belongs to the user the program runs as, and no one else may write in it
    NotOwned,     // belongs to another user
    OpenToOthers, // its group or other users may write in it
};

} // namespace mirvex::platform
