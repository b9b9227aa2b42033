#pragma once

#include <functional>
#include <optional>
#include <string>

namespace mirvex::test {

// The user id of an ordinary user with no rights of its own ("nobody").
inline constexpr unsigned kOrdinaryUser = 65534;

// Runs `work` as an ordinary user and gives what it returns. A test that
// runs as the superuser, who may read and replace every file, runs it in a
// child process that has become kOrdinaryUser; anyone else runs it in place.
std::string AsOrdinaryUser(const std::function<std::string()>& work);

// Why the system offers no such user to these tests; nothing when it does.
// A test that needs one is skipped with this reason.
std::optional<std::string> WhyNoOrdinaryUser();

} // namespace mirvex::test
