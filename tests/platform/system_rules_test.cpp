// The system's rules for the characters of paths (path_chars.h) and the
// Chinese encoding of saved logs (text_encoding.h).

#include "contract_fixture.h"
#include "path_chars.h"
#include "text_encoding.h"

#include <filesystem>

namespace mirvex::contract {
namespace {

using namespace platform;

// Stepping through a path character by character: the system's separator
// separates, and no byte of a UTF-8 character is taken for one.
TEST(PathChars, OnlyTheSeparatorSeparates) {
    const std::string separator(1, PathSeparator());
    const std::string path = "a" + separator + "\xe6\x96\x87\xc3\xa9" + separator + "b";
    std::string separatorsAt;
    std::size_t at = 0;
    while (at < path.size()) {
        const PathChar found = PathCharAt(path, at);
        ASSERT_GE(found.length, 1u) << "at " << at;
        if (found.separator)
            separatorsAt += std::to_string(at) + " ";
        at += found.length;
    }
    EXPECT_EQ(at, path.size());
    EXPECT_EQ(separatorsAt, "1 7 ");
}

using RootFolder = ContractTest;

TEST_F(RootFolder, IsTheRootAndNothingBelowIt) {
    const std::string root = std::filesystem::path(RealRoot()).root_path().string();
    EXPECT_TRUE(IsRootFolder(root)) << root;
    EXPECT_FALSE(IsRootFolder(RealRoot()));
}

TEST(GbkEncoder, EncodesChineseAndAsciiAndNothingElse) {
    GbkEncoder encoder;
    const struct {
        char32_t character;
        const char* bytes;
    } rows[] = {
        {U'A', "A"},         {U'中', "\xd6\xd0"}, {U'文', "\xce\xc4"},
        {U'，', "\xa3\xac"}, {U'\U0001F600', ""}, // no such character in GBK
    };
    for (const auto& row : rows)
        EXPECT_EQ(encoder.Encode(row.character), row.bytes) << std::hex << +row.character;
}

} // namespace
} // namespace mirvex::contract
