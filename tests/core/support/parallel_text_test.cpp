// SPDX-License-Identifier: MIT
// Big exports are formatted in chunks on several threads; their bytes must be
// those of one pass from the top, checked here against plain printf.
#include "core/support/parallel_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/files/export_target.h"
#include "core/picture/pixel_format.h"
#include "core/plan/export_command.h"
#include "processor_confinement.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

using test::Color;

// The files of `image`'s export under `settings`, by name.
MemoryTarget Exported(const SourceImage& image, const ExportSettings& settings) {
    // The picture tests below go through both export steps, the plan and the write, and then read
    // the result back by file name.
    MemoryTarget target;
    WriteFiles(PlanExport(image, settings), target);
    return target;
}

// What follows the opening of the array that a file defines.
std::string ArrayText(const std::string& file) {
    // The first match counts, and everything after it up to the end of the file is returned,
    // including whatever follows the array.
    const std::string opening = " = {\n";
    const std::size_t start = file.find(opening);
    EXPECT_NE(start, std::string::npos);
    return file.substr(start + opening.size());
}

// The text must fit in 31 characters: snprintf returns the length of the full text even when it
// had to cut it, and the string is built from that length. The longest text here, the comment line
// of a tile such as 8191, takes 19.
std::string Printf(const char* format, unsigned long long value) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, format, value);
    return std::string(text, static_cast<std::size_t>(length));
}

TEST(FormatInParallel, KeepsTheOrderOfManySmallChunks) {
    OutputFile file("x");
    std::string expected;
    for (std::size_t item = 0; item < 5000; ++item) expected += Printf("item %llu\n", item);
    // 100 KiB per item claimed: one item per chunk, far more chunks than threads.
    FormatInParallel(file, 5000, 100 * 1024,
                     [](std::size_t first, std::size_t last, OutputFile& out) {
                         // The range is half-open, and the body writes only to the output it is
                         // handed, so it needs no lock.
                         for (std::size_t item = first; item < last; ++item)
                             out.Append(Printf("item %llu\n", item));
                     });
    EXPECT_EQ(file.Buffered(), expected);
}

TEST(FormatInParallel, PassesOnAFailureWithoutWritingPastIt) {
    OutputFile file("x");
    const auto format = [](std::size_t first, std::size_t last, OutputFile& out) {
        for (std::size_t item = first; item < last; ++item) {
            if (item == 500) throw std::runtime_error("item 500");
            out.Append("x");
        }
    };
    EXPECT_THROW(FormatInParallel(file, 1000, 100 * 1024, format), std::runtime_error);
    // Each item adds one byte, so the size counts the items written. Only items 0 to 499 come
    // before the failure; fewer may have been written when it is passed on.
    EXPECT_LE(file.Buffered().size(), 500u);
}

class ThreadCountTest : public testing::TestWithParam<int> {};

TEST_P(ThreadCountTest, FormatsOnAsManyThreadsAsTheProcessMayUseProcessors) {
    // Has to be in place before the formatting starts and live until it ends, since the expected
    // number of threads follows from the processors allowed.
    const test::ProcessorConfinement confinement(GetParam());
    if (!confinement.Confined()) GTEST_SKIP() << "fewer processors than " << GetParam();
    const auto processors = static_cast<std::size_t>(GetParam());
    std::mutex mutex;
    std::condition_variable arrived;
    std::set<std::thread::id> threads;
    OutputFile file("x");
    // The first chunks wait until every thread holds one; a thread that never
    // came would leave them waiting out the time limit.
    FormatInParallel(file, 64, 1024 * 1024,
                     [&](std::size_t first, std::size_t last, OutputFile& out) {
                         {
                             // Guards the set of thread ids. Waiting releases the lock, so other
                             // threads can add theirs, and the block ends before the output is
                             // written.
                             std::unique_lock lock(mutex);
                             threads.insert(std::this_thread::get_id());
                             arrived.notify_all();
                             // With 3 processors, items 0, 1 and 2 wait. A thread that waits on
                             // one cannot take the next, so three different threads have to come;
                             // later items pass straight through.
                             if (first < processors) {
                                 arrived.wait_for(lock, std::chrono::seconds(20),
                                                  [&] { return threads.size() >= processors; });
                             }
                         }
                         for (std::size_t item = first; item < last; ++item) out.Put('x');
                     });
    EXPECT_EQ(file.Buffered(), std::string(64, 'x'));
    EXPECT_EQ(threads.size(), processors);
}

INSTANTIATE_TEST_SUITE_P(Processors, ThreadCountTest, testing::Values(1, 2, 3));

// 1003 wide: a row's first value sits at a different place on its line from
// row to row, also where a chunk begins.
TEST(ParallelDirectColorText, EqualsOnePassOfPrintf) {
    // The casts wrap at 256, and the same function makes both the picture and the expected text.
    const auto colorAt = [](int x, int y) {
        return Color{static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(x ^ y),
                     static_cast<std::uint8_t>(y * 3)};
    };
    const SourceImage image = test::Picture24(1003, 300, colorAt);
    for (const bool trueColor : {false, true}) {
        std::string expected;
        // Runs on from row to row. 1003 is 125 * 8 + 3, so row 0 ends with three values on its
        // last line and row 1 starts at counter 3, with five values to go before the next break.
        int counter = 0;
        for (int y = 0; y < image.height; ++y) {
            expected += Printf("//line number %llu\n", static_cast<unsigned long long>(y));
            for (int x = 0; x < image.width; ++x) {
                const Color c = colorAt(x, y);
                const std::uint32_t value = trueColor ? PackRgb24(c.red, c.green, c.blue)
                                                      : PackRgb565(c.red, c.green, c.blue);
                expected += Printf("0x%llX,", value);
                // Breaks after the eighth value. When that is also the last of a row, as at the
                // end of row 7, the row's own line break leaves an empty line.
                if (counter == 7) {
                    expected += "\n";
                    counter = 0;
                } else {
                    ++counter;
                }
            }
            expected += "\n";
        }
        // The comparison runs to the end of the file, so not even a line break may follow.
        expected += "};";
        ExportSettings settings;
        // A sprite's header declares no map after the true-colour array.
        settings.imageKind = ImageKind::Sprite;
        settings.trueColor = trueColor;
        const MemoryTarget target = Exported(image, settings);
        EXPECT_EQ(ArrayText(target.Contents(trueColor ? "pic.h" : "pic.c")), expected) << trueColor;
    }
}

TEST(ParallelDirectColorBinary, HoldsEveryPixelInOrder) {
    const auto colorAt = [](int x, int y) {
        return Color{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                     static_cast<std::uint8_t>(x + y)};
    };
    // A row takes 999 * 3 = 2997 bytes, no multiple of four, so padding between rows would show as
    // a difference.
    const SourceImage image = test::Picture24(999, 500, colorAt);
    std::string expected;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Color c = colorAt(x, y);
            expected.append(
                {static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)});
        }
    }
    ExportSettings settings;
    settings.outputKind = OutputKind::Binary;
    settings.trueColor = true;
    EXPECT_EQ(Exported(image, settings).Contents("pic.bin"), expected);
}

TEST(ParallelTiles, TextAndBinaryEqualOnePassOfTheTileWalk) {
    const auto indexAt = [](int x, int y) { return static_cast<std::uint8_t>(x * 5 + y * 3); };
    SourceImage image = test::PictureIndexed(1024, 512, 8, indexAt);
    const std::vector<std::uint8_t> palette = *image.palette;
    // Palette entries are four bytes apart and are read here from the third byte back to the
    // first: entry 7 gives bytes 30, 29 and 28. This makes index 7 the transparent one.
    image.transparent = {palette[7 * 4 + 2], palette[7 * 4 + 1], palette[7 * 4]};
    // Value 0 is kept for the transparent index and the others move up by one: 0 becomes 1, 254
    // becomes 255. Index 255 would not fit in a byte and becomes 254, the same value as index 253.
    const auto valueOf = [](std::uint8_t p) { return p == 7 ? 0 : p == 255 ? 254 : p + 1; };
    std::string text;
    std::string bytes;
    int tile = 0;
    // Tiles go left to right, then down, 128 * 64 = 8192 of them, numbered from 0 without a
    // restart. Text and bytes are built in the same walk, so both outputs are held to one order.
    for (int top = 0; top < image.height; top += 8) {
        for (int left = 0; left < image.width; left += 8) {
            text += Printf("//Tile number %llu\n", static_cast<unsigned long long>(tile++));
            for (int y = top; y < top + 8; ++y) {
                for (int x = left; x < left + 8; ++x) {
                    const int value = valueOf(indexAt(x, y));
                    text += Printf("0x%llX,", static_cast<unsigned long long>(value));
                    bytes.push_back(static_cast<char>(value));
                }
                text += "\n";
            }
            text += "\n";
        }
    }
    text += "};\n";
    ExportSettings settings;
    settings.imageKind = ImageKind::Sprite;
    const std::string source = ArrayText(Exported(image, settings).Contents("pic.c"));
    // Only the beginning is compared, as the source file may go on after the tiles; the binary
    // file below has to match in full.
    ASSERT_GE(source.size(), text.size());
    EXPECT_EQ(source.substr(0, text.size()), text);
    settings.outputKind = OutputKind::Binary;
    EXPECT_EQ(Exported(image, settings).Contents("pic.bin"), bytes);
}

}  // namespace
}  // namespace kestrin
