#pragma once

#include <functional>
#include <string>

namespace mirvex::test {

// Holds the first read of a file, by anyone, until a test has done what it
// wants done at that moment: a copy can be caught part-way, after it has
// looked at its destination and before it has read its source, with no
// timing involved. The system does this for the superuser only (fanotify
// permission events); elsewhere nothing is held, and WhyNot says why (for
// GTEST_SKIP).
class FirstReadHold {
public:
    explicit FirstReadHold(const std::string& path);
    ~FirstReadHold();
    FirstReadHold(const FirstReadHold&) = delete;
    FirstReadHold& operator=(const FirstReadHold&) = delete;

    bool Armed() const { return fd_ >= 0; }
    const std::string& WhyNot() const { return whyNot_; }

    // Waits for the first read of the file, which another thread makes,
    // runs `meanwhile` while that read waits, then lets it go on; later
    // reads are not held. Returns false, without running `meanwhile`, when
    // `Done` is called before anything read the file.
    bool WhileHeld(const std::function<void()>& meanwhile);
    // Says that the thread that was to read the file has ended.
    void Done();

private:
    int fd_ = -1;
    int done_ = -1; // an event descriptor: the reader has ended
    std::string whyNot_;
};

} // namespace mirvex::test
