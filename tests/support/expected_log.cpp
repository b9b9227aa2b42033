/*
 * Builds the expected log texts from fixed wording and the values a test passes in. SizeReport
 * joins NameAndSizeLines, SizeVerdictLine, an optional copy line and a last empty line, so a
 * change to one part shows in whole reports too.
 */
#include "expected_log.h"

#include "test_system.h"

namespace mirvex::test {

std::string StartLine() {
    return "开始比较并执行规定的动作......\n";
}

std::string ClosingLine() {
    return "比较和执行规定的动作结束！\n";
}

std::string HeaderBlock(const std::string& folder1, const std::string& folder2) {
    return "注意：比较以第1个文件夹存在的文件名为基准！\n第1个比较目录名：" + SystemPath(folder1) +
           "\n第2个比较目录名：" + SystemPath(folder2) + "\n\n";
}

std::string EntryLine(const std::string& name) {
    return "找到文件名:" + name + "\n\n";
}

std::string NameAndSizeLines(const std::string& path1, const std::string& path2, std::int64_t size1,
                             std::int64_t size2) {
    return "文件1名称：" + SystemPath(path1) + "\n文件2名称：" + SystemPath(path2) +
           "\n文件1的大小为：" + std::to_string(size1) + "字节(Bytes).\n文件2的大小为：" +
           std::to_string(size2) + "字节(Bytes).\n";
}

std::string SizeVerdictLine(std::int64_t size1, std::int64_t size2) {
    // A size of -1 takes part like any other number: -1 against 0 gives the "smaller" verdict, and
    // -1 against -1 the "same size" one.
    if (size1 > size2)
        return "两个文件大小不同！文件1的大小大于文件2的大小。\n";
    if (size1 < size2)
        return "两个文件大小不同！文件1的大小小于文件2的大小。\n";
    return "文件1的与文件2的大小相同。\n";
}

std::string SizeReport(const std::string& path1, const std::string& path2, std::int64_t size1,
                       std::int64_t size2, bool copied) {
    return NameAndSizeLines(path1, path2, size1, size2) + SizeVerdictLine(size1, size2) +
           (copied ? "文件同步完成！\n" : "") + "\n";
}

} // namespace mirvex::test
