// The trees of the contract tests, set up with the POSIX calls that make
// them: FIFOs, modes, owners, and an unprivileged user.

#include "system_setup.h"

#include "ordinary_user.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace mirvex::contract {

namespace {

void ChangeMode(const std::string& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot change the mode of " + path);
}

} // namespace

bool MakeOtherEntry(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

std::optional<std::string> WhyAccessCannotBeRestricted() {
    return test::WhyNoOrdinaryUser();
}

void MakeFolderUnlistable(const std::string& path) {
    ChangeMode(path, 0311); // search, but no reading, for everyone
}

void MakeFileUnreadable(const std::string& path) {
    ChangeMode(path, 0200);
}

std::string WithoutPrivileges(const std::string& treeRoot,
                              const std::function<std::string()>& work) {
    ChangeMode(treeRoot, 0755); // a fresh temporary folder is its creator's alone
    return test::AsOrdinaryUser(work);
}

void LetOthersWrite(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot look at " + path);
    ChangeMode(path, (st.st_mode & 07777) | S_IWGRP | S_IWOTH);
}

bool GiveToAnotherUser(const std::string& path) {
    return ::geteuid() == 0 && ::chown(path.c_str(), test::kOrdinaryUser, test::kOrdinaryUser) == 0;
}

void BlockTrash(const test::PrivateUserFolders& user) {
    // A file where the trash folder would be made.
    std::filesystem::create_directories(std::filesystem::path(user.Trash()).parent_path());
    std::ofstream(user.Trash()) << "not a trash";
    if (!std::ifstream(user.Trash()))
        throw std::runtime_error("cannot block " + user.Trash());
}

// A folder held by its descriptor is the folder itself, whatever its path.
std::optional<std::string> WhyHeldFoldersKeepTheirOldPath() {
    return std::nullopt;
}

// Paths are taken one level at a time from a held folder (openat), so
// PATH_MAX limits a single call only.
std::optional<std::size_t> RoomForPathsBelow(const std::string&) {
    return std::nullopt;
}

// The token of a file kept in a desktop trash is its path there.
std::string PathOfKept(const platform::KeptFile& kept) {
    return kept.text;
}

platform::KeptFile KeptFileAt(const std::string& path) {
    return platform::KeptFile{path};
}

} // namespace mirvex::contract
