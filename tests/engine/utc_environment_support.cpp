// Every engine test runs with local time = UTC, so that dates in expected
// texts do not depend on the machine's time zone.

#include "test_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

class UtcEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        mirvex::test::SetEnvironment("TZ", "UTC");
        mirvex::test::ApplyTimeZone();
    }
};

const auto* const kUtc = ::testing::AddGlobalTestEnvironment(new UtcEnvironment);

} // namespace
