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
    int saved_; // the previous working folder, held open
};

} // namespace mirvex::test
