#pragma once

// What the contract tests share: a tree and user folders of their own, and
// short ways to say what the platform layer gave. Only the neutral headers
// and the standard library are used here.

#include "file_system.h"
#include "private_user_folders.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvex::contract {

// Each test has user folders of its own (its trash, its journals) and a
// tree of its own beside them, on the same file system.
class ContractTest : public ::testing::Test {
protected:
    test::PrivateUserFolders user;
    test::TempTree tree;

    // The tree's folder, or a folder in it, held open.
    platform::FolderHandle Held(const std::string& relative = "") const;
    // The tree's folder as the system resolves it, without a trailing
    // separator.
    std::string RealRoot() const;
};

// The names of a listing, joined by ' '.
std::string Names(const platform::Listing& listing);

// The names in a held folder that are temporary names, joined by ' '.
std::string TemporaryNames(const platform::FolderHandle& folder);

// Makes a symbolic link at `link` to `target`. False when the system or
// the user may not make one (the test is then skipped).
bool MakeLink(const std::string& target, const std::string& link);

// What stands under `name`, looked at without following a link, as text
// that a failed comparison shows: its kind and which file it is.
std::string EntryText(const platform::FolderHandle& folder, const std::string& name);

} // namespace mirvex::contract
