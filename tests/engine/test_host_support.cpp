#include "test_host.h"

namespace mirvex::test {

void StringLog::AppendText(const std::string& added) {
    if (failBeyond != std::string::npos && text.size() + added.size() > failBeyond)
        throw std::runtime_error("log full");
    text += added;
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
