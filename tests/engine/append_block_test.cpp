/*
 * Checks that PlacedBlock, given true, returns "a" with a newline added.
 */
#include "run_log.h"

#include <gtest/gtest.h>

namespace mirvex {
namespace {

TEST(PlacedBlock, Placeholder) { EXPECT_EQ(PlacedBlock(true, "a"), "a\n"); }

} // namespace
} // namespace mirvex
