/*
 * Opens the current folder before changing to another, so the destructor can return by descriptor
 * even if its path was renamed.
 */
#include "working_folder.h"

#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace mirvex::test {

WorkingFolder::WorkingFolder(const std::string& folder)
    : saved_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (saved_ < 0)
        throw std::runtime_error("cannot hold the working folder");
    // A constructor that throws gets no destructor call, so the descriptor is closed here.
    if (::chdir(folder.c_str()) != 0) {
        ::close(saved_);
        throw std::runtime_error("cannot change to " + folder);
    }
}

WorkingFolder::~WorkingFolder() {
    (void)!::fchdir(saved_);
    ::close(saved_);
}

} // namespace mirvex::test
