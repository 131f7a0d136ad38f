// SPDX-License-Identifier: MIT
#include "core/files/output_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/formats/hex_value.h"

namespace kestrin {
namespace {

// A value formatted straight into the file's room, as the frames do.
void AppendHex(OutputFile& file, std::uint32_t value) {
    // Room must be asked for the longest value, since the length is unknown until it is written.
    // Advance then counts just the characters used.
    char* const start = file.Room(kMaxHexValueLength);
    file.Advance(static_cast<std::size_t>(WriteHexValue(start, value) - start));
}

TEST(OutputFile, AppendsOfEveryKindGatherInOrder) {
    OutputFile file("x");
    file.Append("a");
    file.Put('b');
    AppendHex(file, 0xBEEF);
    file.AppendDecimal(-42);
    file.AppendDecimal(9000000000);
    file.Put('\xFF');
    file.Append(std::string_view("\x34\x12", 2));
    const std::uint8_t bytes[] = {1, 2, 3};
    std::memcpy(file.Room(3), bytes, 3);
    file.Advance(3);
    // The hex writer adds its own comma: 2 + 7 + 3 + 10 + 1 + 2 + 3 = 28 bytes.
    EXPECT_EQ(file.Buffered(), std::string("ab0xBEEF,-429000000000\xFF\x34\x12\x01\x02\x03", 28));
}

TEST(OutputFile, MemoryFileKeepsEverythingAcrossReadsAndGrowth) {
    OutputFile file("x");
    std::string expected;
    for (int i = 0; i < 200000; ++i) {
        file.AppendDecimal(i);
        file.Put(',');
        expected += std::to_string(i) + ",";
        // Reads at 0, 50,000, 100,000 and 150,000 check that looking at the contents neither
        // consumes them nor disturbs later appends.
        if (i % 50000 == 0) {
            ASSERT_EQ(file.Buffered(), expected);
        }
    }
    EXPECT_EQ(file.Buffered(), expected);
}

}  // namespace
}  // namespace kestrin
