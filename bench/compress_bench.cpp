// SPDX-License-Identifier: MIT
// Compressed sizes of a set of pictures made here, for every stream type and
// for a plain greedy LZ77 parse, then the time of LZ77 on the tiles of two
// 4096 x 2048 8-bit backgrounds against the time of their plain binary
// export. scripts/bench.sh turns the timings into ratios.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/compress/compression.h"
#include "core/files/export_target.h"
#include "core/plan/export_command.h"
#include "scratch_files.h"
#include "sprite_sheet.h"

namespace kestrin::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Next(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

SourceImage IndexedPicture(const std::string& name, std::int32_t width, std::int32_t height,
                           const std::function<std::uint8_t(int x, int y)>& indexAt) {
    SourceImage image;
    image.name = name;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = 8;
    image.bytesPerRow = static_cast<std::int32_t>(BytesPerRowFor(width, 8));
    image.paletteCount = 256;
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        palette.insert(palette.end(),
                       {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2),
                        static_cast<std::uint8_t>(255 - i), 0});
    }
    image.palette = std::move(palette);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(image.bytesPerRow) *
                                     static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<std::size_t>(y * image.bytesPerRow + x)] = indexAt(x, y);
        }
    }
    image.pixels = std::move(pixels);
    return image;
}

std::uint8_t Clamp(double value) {
    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

// Smooth shading with grain, as a scanned photo reduced to 256 colours gives.
SourceImage PhotoBackground() {
    std::uint32_t state = 0x1234567u;
    return IndexedPicture("photo", 256, 192, [&state](int x, int y) {
        const double shade = 128 + 60 * std::sin(x / 23.0) + 50 * std::cos(y / 17.0 + x / 40.0);
        return Clamp(shade + static_cast<double>(Next(state) % 13) - 6);
    });
}

// Sky, a ground band of four repeated tiles, and a few one-off tiles.
SourceImage TiledBackground() {
    return IndexedPicture("tiled", 256, 192, [](int x, int y) {
        const int tx = x / 8;
        const int ty = y / 8;
        if (ty < 14)
            return static_cast<std::uint8_t>(ty < 4 && tx % 11 == 3 ? 40 + (x + y) % 3 : 1);
        if (ty == 14) return static_cast<std::uint8_t>(16 + (x % 8 == y % 8 ? 1 : 0));
        if (ty % 2 == 1 && tx % 9 == 0) return static_cast<std::uint8_t>(60 + (x * 3 + y * 5) % 16);
        return static_cast<std::uint8_t>(20 + ((tx + ty) % 4) * 2 + ((x ^ y) & 1));
    });
}

// Sixteen 16 x 16 sprites on a clear ground: outlined shapes in a few colours.
SourceImage SpriteSheet() {
    return IndexedPicture("sprites", 64, 64, fixtures::SpriteSheetIndex);
}

// White noise over all 256 colours: the noisy background of the speed goal.
SourceImage NoisyBackground() {
    std::uint32_t state = 0x9E3779B9u;
    return IndexedPicture("noisy", 4096, 2048, [&state](int, int) {
        return static_cast<std::uint8_t>(Next(state) >> 24);
    });
}

// A large gradient in bands, dithered with noise of 0 to 7: short matches at
// almost every position, the hardest kind of picture for the match search.
SourceImage DitheredBackground() {
    std::uint32_t state = 0x2545F491u;
    return IndexedPicture("dithered", 4096, 2048, [&state](int x, int y) {
        const auto band = static_cast<std::uint32_t>((x / 256 + y / 128) * 8 % 248);
        return static_cast<std::uint8_t>(band + Next(state) % 8);
    });
}

ExportSettings BinarySettings(ImageKind kind) {
    ExportSettings settings;
    settings.outputKind = OutputKind::Binary;
    settings.imageKind = kind;
    return settings;
}

struct Exported {
    Bytes tiles;
    Bytes map;
};

Exported ExportToMemory(SourceImage image, ImageKind kind) {
    MemoryTarget target;
    const std::string name = image.name;
    const ExportResult result = RunExport(image, name, BinarySettings(kind), target);
    if (!result.written) throw std::runtime_error(result.message);
    const auto bytes = [&target](const std::string& file) {
        const std::string& contents = target.Contents(file);
        return Bytes(contents.begin(), contents.end());
    };
    return {bytes(name + ".bin"), kind == ImageKind::Background ? bytes(name + ".map") : Bytes{}};
}

// The usual first attempt: at each position the longest match found, else
// a literal, with no look at what the choice costs later.
std::size_t GreedyLz77Size(const Bytes& data) {
    const std::size_t n = data.size();
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> head(1 << 16, kNone);
    std::vector<std::size_t> prev(n, kNone);
    const auto hashAt = [&data](std::size_t at) {
        const std::uint32_t key = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
        return (key * 2654435761u) >> 16;
    };
    const auto add = [&](std::size_t at) {
        if (at + 3 > n) return;
        const std::uint32_t hash = hashAt(at);
        prev[at] = head[hash];
        head[hash] = at;
    };
    std::size_t items = 0;
    std::size_t bytes = 0;
    for (std::size_t at = 0; at < n;) {
        std::size_t longest = 0;
        if (at + 3 <= n) {
            const std::size_t limit = std::min<std::size_t>(18, n - at);
            for (std::size_t c = head[hashAt(at)]; c != kNone && at - c <= 4096 && longest < limit;
                 c = prev[c]) {
                if (at - c < 2) continue;
                std::size_t length = 0;
                while (length < limit && data[c + length] == data[at + length]) ++length;
                longest = std::max(longest, length);
            }
        }
        const std::size_t step = longest >= 3 ? longest : 1;
        bytes += longest >= 3 ? 2 : 1;
        ++items;
        for (std::size_t i = 0; i < step; ++i) add(at + i);
        at += step;
    }
    return (4 + bytes + (items + 7) / 8 + 3) / 4 * 4;
}

void PrintSizes(const char* picture, const char* part, const Bytes& data) {
    if (data.empty()) return;
    std::printf("%-22s %-5s %9zu", picture, part, data.size());
    for (const CompressionMethod method :
         {CompressionMethod::Lz77, CompressionMethod::Rle, CompressionMethod::Huffman8,
          CompressionMethod::Huffman4}) {
        const std::size_t size = Compress(method, data).size();
        std::printf(" %9zu %5.1f%%", size,
                    100.0 * static_cast<double>(size) / static_cast<double>(data.size()));
    }
    const std::size_t optimal = Compress(CompressionMethod::Lz77, data).size();
    const std::size_t greedy = GreedyLz77Size(data);
    std::printf(" %9zu %6.3f\n", greedy,
                static_cast<double>(optimal) / static_cast<double>(greedy));
}

// Run once, before the timings: the table is what it reports.
void CompressedSizes(benchmark::State& state) {
    for (auto _ : state) {
        std::printf("== compressed sizes in bytes (and against raw)\n");
        std::printf("%-22s %-5s %9s %16s %16s %16s %16s %9s %6s\n", "picture", "part", "raw",
                    "lz77", "rle", "huffman8", "huffman4", "greedy", "lz/gr");
        const struct {
            const char* name;
            SourceImage (*make)();
            ImageKind kind;
        } pictures[] = {
            {"photo 256x192", PhotoBackground, ImageKind::Background},
            {"tiled 256x192", TiledBackground, ImageKind::Background},
            {"sprites 64x64", SpriteSheet, ImageKind::Sprite},
            {"noisy 4096x2048", NoisyBackground, ImageKind::Background},
            {"dithered 4096x2048", DitheredBackground, ImageKind::Background},
        };
        for (const auto& picture : pictures) {
            const Exported exported = ExportToMemory(picture.make(), picture.kind);
            PrintSizes(picture.name, "tiles", exported.tiles);
            PrintSizes(picture.name, "map", exported.map);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}
BENCHMARK(CompressedSizes)->Iterations(1)->Unit(benchmark::kSecond);

const SourceImage& Large(std::int64_t which) {
    static const SourceImage noisy = NoisyBackground();
    static const SourceImage dithered = DitheredBackground();
    return which == 0 ? noisy : dithered;
}

// The plain binary export of a 4096 x 2048 background into files on disk.
void ExportLargeBinary(benchmark::State& state) {
    const fixtures::ScratchFolder folder;
    for (auto _ : state) {
        SourceImage image = Large(state.range(0));
        FolderTarget target(folder.Path());
        const ExportResult result =
            RunExport(image, "large", BinarySettings(ImageKind::Background), target);
        if (!result.written) throw std::runtime_error(result.message);
    }
}
BENCHMARK(ExportLargeBinary)
    ->ArgName("dithered")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// LZ77 of the same export's 8 MiB of tiles.
void Lz77LargeTiles(benchmark::State& state) {
    const Bytes tiles = ExportToMemory(Large(state.range(0)), ImageKind::Background).tiles;
    for (auto _ : state) {
        const Bytes stream = Compress(CompressionMethod::Lz77, tiles);
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(tiles.size()));
}
BENCHMARK(Lz77LargeTiles)
    ->ArgName("dithered")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// LZ77 of the largest data a stream holds, 16 MiB - 1 bytes, of the three
// kinds that are hardest for a match search: noise, where almost nothing
// matches; long runs, where everything matches at every distance; and
// 3-byte strings that all share one bucket of a 12-bit multiplicative hash,
// each 2048 bytes ending in a repeat of the 18 bytes that began them.
Bytes HardLz77Input(std::int64_t kind) {
    constexpr std::size_t kSize = (std::size_t{1} << 24) - 1;
    std::uint32_t state = 0x5EEDu;
    const auto random = [&state] { return static_cast<std::uint8_t>(Next(state) >> 24); };
    Bytes bytes;
    bytes.reserve(kSize + 2048);
    if (kind == 0) {
        while (bytes.size() < kSize) bytes.push_back(random());
    } else if (kind == 1) {
        while (bytes.size() < kSize) bytes.insert(bytes.end(), 5000, random());
    } else {
        constexpr std::uint32_t kFactor = 2654435761u;
        constexpr std::uint32_t kBucket = 0x5A5;
        std::vector<std::array<std::uint8_t, 3>> grams;
        for (std::uint32_t key = 0; key < 1u << 24; ++key) {
            const std::array<std::uint8_t, 3> gram = {static_cast<std::uint8_t>(key >> 16),
                                                      static_cast<std::uint8_t>(key >> 8),
                                                      static_cast<std::uint8_t>(key)};
            if (((gram[0] * kFactor + gram[1]) * kFactor + gram[2]) * kFactor >> 20 == kBucket) {
                grams.push_back(gram);
            }
        }
        const auto randomGram = [&] { return grams[Next(state) % grams.size()]; };
        while (bytes.size() < kSize) {
            const std::size_t begin = bytes.size();
            for (std::size_t i = 0; i < 6; ++i) {
                const std::array<std::uint8_t, 3> gram = randomGram();
                bytes.insert(bytes.end(), gram.begin(), gram.end());
            }
            while (bytes.size() < begin + 2048 - 18) {
                const std::array<std::uint8_t, 3> gram = randomGram();
                bytes.insert(bytes.end(), gram.begin(), gram.end());
            }
            bytes.insert(bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                         bytes.begin() + static_cast<std::ptrdiff_t>(begin + 18));
        }
    }
    bytes.resize(kSize);
    return bytes;
}

void Lz77HardInputs(benchmark::State& state) {
    const Bytes data = HardLz77Input(state.range(0));
    for (auto _ : state) {
        const Bytes stream = Compress(CompressionMethod::Lz77, data);
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(Lz77HardInputs)
    ->ArgName("noise0_runs1_collisions2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kestrin::bench

BENCHMARK_MAIN();
