#pragma once

#include <string>

namespace mirvex::test {

// A small tmpfs mounted on a folder of a test's tree, for a second file
// system; unmounted at the end. Mounting needs the superuser: elsewhere it
// is not mounted, and WhyNot says why (for GTEST_SKIP).
class TmpfsMount {
public:
    explicit TmpfsMount(const std::string& folder);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& WhyNot() const { return whyNot_; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string whyNot_;
};

} // namespace mirvex::test
