// Where the system cannot hold a file's first read (fanotify is Linux's
// own), the hold is never armed and says why.

#include "first_read_hold.h"

namespace mirvex::test {

FirstReadHold::FirstReadHold(const std::string&)
    : whyNot_("holding a file's first read needs Linux's fanotify") {}

FirstReadHold::~FirstReadHold() = default;

bool FirstReadHold::WhileHeld(const std::function<void()>&) {
    return false;
}

void FirstReadHold::Done() {}

} // namespace mirvex::test
