// Every engine test runs with local time = UTC, so that dates in expected
// texts do not depend on the machine's time zone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

class UtcEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

const auto* const kUtc = ::testing::AddGlobalTestEnvironment(new UtcEnvironment);

} // namespace
