// Windows mounts volumes on folders through the volume manager, with the
// rights of an administrator and a volume to mount: nothing a test can make
// on the fly. Every mount reports so, and the tests that need one skip.

#include "test_mounts.h"

namespace mirvex::test {

TestMount::TestMount(const std::string& at, const std::string& what, const std::string&,
                     const char*, unsigned long, const std::string&)
    : at_(at), whyNot_(what + " cannot be made by a test on Windows") {}

TestMount::~TestMount() = default;

TmpfsMount::TmpfsMount(const std::string& folder, const std::string&)
    : TestMount(folder, "a second file system (tmpfs)", "", nullptr, 0, "") {}

BindMount::BindMount(const std::string& folder, const std::string& at)
    : TestMount(at, "a bind mount", folder, nullptr, 0, "") {}

} // namespace mirvex::test
