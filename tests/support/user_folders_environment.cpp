// Every test of the binary runs with the user's folders in a temporary folder of
// its own, so that no run, trash or journal reaches the real ones.

#include "private_user_folders.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class UserFoldersEnvironment : public ::testing::Environment {
public:
    void SetUp() override { folders_ = std::make_unique<mirvex::test::PrivateUserFolders>(); }
    void TearDown() override { folders_.reset(); }

private:
    std::unique_ptr<mirvex::test::PrivateUserFolders> folders_;
};

const auto* const kUserFolders = ::testing::AddGlobalTestEnvironment(new UserFoldersEnvironment);

} // namespace
