#pragma once

#include <string>

namespace mirvex::test {

// A small tmpfs mounted on a folder of a test's tree, for a second file
// system, or one that fills up at once; unmounted at the end. Mounting needs
// the superuser: elsewhere it is not mounted, and WhyNot says why (for a
// skipped test).
class TmpfsMount {
public:
    // `size` as the tmpfs option takes it ("8m", "4k").
    explicit TmpfsMount(const std::string& folder, const std::string& size = "8m");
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
