#pragma once

#include <string>

namespace mirvex::test {

// A file system mounted on a folder of a test's tree, unmounted at the end.
// Mounting needs the superuser: elsewhere nothing is mounted, and WhyNot
// says why (for a skipped test).
class TestMount {
public:
    ~TestMount();
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& WhyNot() const { return whyNot_; }

protected:
    // Mounts `source` (of file system `type`, with `flags` and `options`)
    // on the folder `at`; `what` names the mount in WhyNot.
    TestMount(const std::string& at, const std::string& what, const std::string& source,
              const char* type, unsigned long flags, const std::string& options);

private:
    std::string at_;
    bool mounted_ = false;
    std::string whyNot_;
};

// A small tmpfs, for a second file system, or one that fills up at once.
class TmpfsMount : public TestMount {
public:
    // `size` as the tmpfs option takes it ("8m", "4k").
    explicit TmpfsMount(const std::string& folder, const std::string& size = "8m");
};

// A folder of a test's tree made to appear at a second place too, as an
// administrator may mount a folder inside itself.
class BindMount : public TestMount {
public:
    BindMount(const std::string& folder, const std::string& at);
};

} // namespace mirvex::test
