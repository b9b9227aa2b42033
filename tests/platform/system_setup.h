#pragma once

// What the contract tests ask of the system itself to set a tree up, for
// the few entries and conditions that the standard library cannot make the
// same way everywhere. Each system has its own implementation of these
// (system_setup_posix.cpp); where a system cannot offer one, the helper
// says so and the test that needs it is skipped. Nothing here is checked:
// the tests check the platform layer, through its own headers only.

#include "file_system.h"
#include "private_user_folders.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirvex::contract {

// Makes at `path` an entry that is neither a folder, nor a file, nor a
// link (a FIFO where the system has them). False when it cannot.
bool MakeOtherEntry(const std::string& path);

// Why the system cannot set up what the next three make (a tree refused
// to a user without privileges); nothing when it can. A test that needs
// them is skipped with this reason.
std::optional<std::string> WhyAccessCannotBeRestricted();

// Makes the folder at `path` one whose names can be looked up but whose
// entries cannot be listed, and the file at `path` one that cannot be
// read, for a user without privileges (see WithoutPrivileges).
void MakeFolderUnlistable(const std::string& path);
void MakeFileUnreadable(const std::string& path);

// Runs `work` as a user whom the system refuses what the modes of a tree
// refuse, and gives what it returns. The folder `treeRoot` (and what lies
// below it, modes permitting) is reachable for that user.
std::string WithoutPrivileges(const std::string& treeRoot,
                              const std::function<std::string()>& work);

// Lets other users write in the folder or file at `path`.
void LetOthersWrite(const std::string& path);

// Gives the folder or file at `path` to another user. False when the
// program may not (it is not the superuser).
bool GiveToAnotherUser(const std::string& path);

// Makes the user's trash unusable, so that no file of the private user
// folders' file system can be kept in it.
void BlockTrash(const test::PrivateUserFolders& user);

// Why a held folder of this system does not stay the folder it was when
// its path is renamed (it looks names up, and is named, by its old path);
// nothing when it does. A test of that is skipped with this reason.
std::optional<std::string> WhyHeldFoldersKeepTheirOldPath();

// How many more bytes a path below the folder `path` may have before the
// system cannot reach what it names, even one level at a time from a held
// folder; nothing when it has no such limit.
std::optional<std::size_t> RoomForPathsBelow(const std::string& path);

// Where the system keeps the file that the token `kept` stands for, for a
// test to tamper with it; and a token standing for the file at `path` as
// if the platform had kept it there.
std::string PathOfKept(const platform::KeptFile& kept);
platform::KeptFile KeptFileAt(const std::string& path);

// A FIFO made by MakeOtherEntry, and a writer that waits in opening it
// for a reader, as a program writing to it does. Nothing but the test
// itself is to open it: OpenedByAnyone says whether anything did, and
// TakeMessage opens it as the reader the writer waits for and gives all
// that the writer wrote. Not armed where the system has no FIFOs.
class WaitingFifoWriter {
public:
    WaitingFifoWriter(const std::string& path, const std::string& message);
    ~WaitingFifoWriter();
    WaitingFifoWriter(const WaitingFifoWriter&) = delete;
    WaitingFifoWriter& operator=(const WaitingFifoWriter&) = delete;

    // Why the writer could not be set up; nothing when it is waiting.
    const std::optional<std::string>& WhyNot() const { return whyNot_; }
    bool OpenedByAnyone();
    std::string TakeMessage();

private:
    struct State;
    std::unique_ptr<State> state_;
    std::optional<std::string> whyNot_;
};

} // namespace mirvex::contract
