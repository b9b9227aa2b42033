/*
 * Gives the engine tests a log that can be made to fail, a yield that calls back into the test,
 * and fixed date settings.
 */
#include "test_host.h"

#include <cstdlib>

namespace mirvex::test {

void StringLog::AppendText(const std::string& added) {
    // Tested before appending, so a refused text leaves the log unchanged; a text that reaches
    // exactly failBeyond still fits.
    if (failBeyond != std::string::npos && text.size() + added.size() > failBeyond)
        throw std::runtime_error("log full");
    text += added;
}

unsigned DefaultLookAheadThreads() {
    const char* set = std::getenv("MIRVEX_TEST_LOOK_AHEAD_THREADS");
    return set != nullptr ? static_cast<unsigned>(std::strtoul(set, nullptr, 10))
                          : kLookAheadThreads;
}

void TestHost::Yield() {
    events.emplace_back("yield");
    ++yields;
    if (onYield)
        onYield(*this, yields);
}

DateTextSettings PlainDateSettings() {
    DateTextSettings s;
    s.shortDatePattern = "yyyy/M/d";
    s.dateSeparator = "-";
    s.timeSeparator = ":";
    s.twelveHourClock = false;
    s.leadingZeroHour = false;
    return s;
}

} // namespace mirvex::test
