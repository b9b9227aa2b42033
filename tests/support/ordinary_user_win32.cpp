// Windows has no user that a test can become the way setpriv makes one on
// Linux: running as another account needs its password or a service.

#include "ordinary_user.h"

namespace mirvex::test {

std::optional<std::string> WhyNoOrdinaryUser() {
    return "running as another user (with its password or as a service) is not set up for "
           "these tests on Windows";
}

std::string AsOrdinaryUser(const std::function<std::string()>&) {
    return "(" + *WhyNoOrdinaryUser() + ")";
}

} // namespace mirvex::test
