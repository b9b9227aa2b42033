/*
 * Turns a run's counts into the status bar's text and its longer sentence, and supplies the fixed
 * words; nothing here keeps state.
 */
#include "status_counts.h"

#include <algorithm>

namespace mirvex::frontend {

namespace {

// A count with a comma before each group of three digits from the right, the
// same whatever the system's language: 1204 is "1,204".
std::string Grouped(std::int64_t n) {
    std::string digits = std::to_string(n);
    // A minus sign is no digit: "-123" has length 4, not above 1 + 3, so it gets no comma.
    const std::size_t sign = n < 0 ? 1 : 0;
    // Working from the right keeps the positions still to come valid: 1204567 gets commas at 4,
    // then at 1, giving "1,204,567".
    for (std::size_t at = digits.size(); at > sign + 3;) {
        at -= 3;
        digits.insert(at, 1, ',');
    }
    return digits;
}

} // namespace

std::string RunCountsText(const RunCounts& counts, bool spaced) {
    // The largest count decides for all three: beside 9999, 1204 stays plain; beside 10000 it
    // becomes "1,204".
    const bool grouped = std::max({counts.compared, counts.copied, counts.failed}) >= 10000;
    auto number = [grouped](std::int64_t n) { return grouped ? Grouped(n) : std::to_string(n); };
    const std::string gap = spaced ? " " : "";
    return "比较" + number(counts.compared) + gap + "复制" + number(counts.copied) + gap + "失败" +
           number(counts.failed);
}

std::string RunCountsSentence(const RunCounts& counts) {
    return "已比较 " + std::to_string(counts.compared) + " 对文件，已复制 " +
           std::to_string(counts.copied) + " 个文件，" + std::to_string(counts.failed) +
           " 个步骤未能完成";
}

std::string RunningText() {
    return "运行中";
}
std::string ReadyText() {
    return "就绪";
}
std::string StoppedText() {
    return "已停止";
}
std::string IdleText() {
    return "空闲";
}
std::string StoppingText() {
    return "正在停止……";
}

} // namespace mirvex::frontend
