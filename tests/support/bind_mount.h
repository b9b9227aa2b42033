#pragma once

#include <string>

namespace mirvex::test {

// A folder of a test's tree made to appear at a second place too (a bind
// mount), as an administrator may mount a folder inside itself; unmounted
// at the end. Mounting needs the superuser: elsewhere nothing is mounted,
// and WhyNot says why (for a skipped test).
class BindMount {
public:
    BindMount(const std::string& folder, const std::string& at);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& WhyNot() const { return whyNot_; }

private:
    std::string at_;
    bool mounted_ = false;
    std::string whyNot_;
};

} // namespace mirvex::test
