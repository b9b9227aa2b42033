#pragma once

#include <string>

namespace mirvex::test {

// Makes `folder` the working folder until the end of the scope, however the
// scope ends, so that a failing test leaves the working folder as it was.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    int saved_ = -1;        // the previous working folder, held open where it can be
    std::string savedPath_; // its path, where the system cannot hold it
};

} // namespace mirvex::test
