#pragma once

// Catches every copy at one of its moments (copy_moments.h): once it has
// read the first block of its source, or once its complete copy has its
// temporary name, so that a test can change the source or stop the program
// right then, with no timing involved. The platform layer makes the call;
// only tests set it.

#include "copy_moments.h"

#include <functional>
#include <utility>

namespace mirvex::platform {

// Makes every copy call `*hook` at each of its moments; nullptr ends that.
void SetCopyMomentHook(const std::function<void(CopyMoment)>* hook);

} // namespace mirvex::platform

namespace mirvex::test {

// `meanwhile` is called at `moment` of each copy for as long as this object
// lives.
class CopyMomentHook {
public:
    CopyMomentHook(platform::CopyMoment moment, std::function<void()> meanwhile)
        : hook_([moment, meanwhile = std::move(meanwhile)](platform::CopyMoment now) {
              if (now == moment)
                  meanwhile();
          }) {
        platform::SetCopyMomentHook(&hook_);
    }
    ~CopyMomentHook() { platform::SetCopyMomentHook(nullptr); }
    CopyMomentHook(const CopyMomentHook&) = delete;
    CopyMomentHook& operator=(const CopyMomentHook&) = delete;

private:
    std::function<void(platform::CopyMoment)> hook_;
};

} // namespace mirvex::test
