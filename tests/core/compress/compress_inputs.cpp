// SPDX-License-Identifier: MIT
#include "compress_inputs.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/plan/export_command.h"
#include "sprite_sheet.h"
#include "test_pictures.h"

namespace kestrin::test {

namespace {

// Advances the generator in place and returns the new state, so the same seed yields the same
// sequence. The seed must not be zero: each step would then leave it at zero.
std::uint32_t Next(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// A run of `length` 0x41 between two other bytes, so that it stands alone.
ByteVector Run(std::size_t length) {
    // Two extra bytes hold the ends, so length 3 gives 01 41 41 41 02.
    ByteVector bytes(length + 2, 0x41);
    bytes.front() = 0x01;
    bytes.back() = 0x02;
    return bytes;
}

std::string Exported(SourceImage image, ImageKind kind, const std::string& extension) {
    ExportSettings settings;
    settings.outputKind = OutputKind::Binary;
    settings.imageKind = kind;
    MemoryTarget target;
    const ExportResult result = RunExport(image, "pic", settings, target);
    // Throwing keeps a failed export from passing on as a short or empty input.
    if (!result.written) throw std::runtime_error(result.message);
    return target.Contents("pic" + extension);
}

std::string ExportedFile(const std::string& extension) {
    SourceImage image = PictureIndexed(64, 64, 8, [](int x, int y) {
        if (y < 16) return std::uint8_t{3};  // flat sky
        // The disc covers rows 25 to 47, clear of both the sky above and the repeated tile from
        // row 48 down.
        if ((x - 40) * (x - 40) + (y - 36) * (y - 36) < 144) return std::uint8_t{9};
        if (y >= 48)
            return static_cast<std::uint8_t>(20 + (x % 8 + y % 8) % 4);  // one tile, repeated
        return static_cast<std::uint8_t>(30 + (x * 7 + y * 3) % 11);
    });
    return Exported(std::move(image), ImageKind::Background, extension);
}

ByteVector AsBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

ByteVector RandomBytes(std::size_t count, std::uint32_t seed) {
    ByteVector bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(Next(seed) >> 11);
    return bytes;
}

// Lays down counts[symbol] copies of each symbol, then shuffles them, so the counts are exact and
// only the order depends on the seed. An index above 255 would wrap in the cast.
ByteVector BytesWithCounts(const std::vector<std::size_t>& counts, std::uint32_t seed) {
    ByteVector bytes;
    for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) {
        bytes.insert(bytes.end(), counts[symbol], static_cast<std::uint8_t>(symbol));
    }
    for (std::size_t i = bytes.size(); i > 1; --i) {
        std::swap(bytes[i - 1], bytes[Next(seed) % i]);
    }
    return bytes;
}

// Symbols 0, 10, 20 up to 230 get the Fibonacci counts 1, 2, 3, 5 and so on up to 75025, and the
// other 232 symbols occur once. Such counts pull a Huffman tree far out of balance, which gives
// rare symbols long codes.
ByteVector SkewedAllSymbols() {
    std::vector<std::size_t> counts(256, 1);
    std::size_t previous = 1;
    std::size_t current = 1;
    for (std::size_t symbol = 0; symbol < 24; ++symbol) {
        counts[symbol * 10] = current;
        const std::size_t next = previous + current;
        previous = current;
        current = next;
    }
    return BytesWithCounts(counts, 7);
}

// Places 18 bytes, then for each of their 16 three-byte groups 34 different groups that fall in
// the same bucket, then the 18 bytes again. A search that follows equal hashes back from the
// second copy meets the false candidates before the true match.
ByteVector HashCollisionBytes() {
    constexpr std::uint32_t kFactor = 2654435761u;
    const auto bucket = [](const std::uint8_t* gram) {
        // The product wraps at 32 bits and the shift keeps its top 12, so buckets run from 0 to
        // 4095.
        return ((gram[0] * kFactor + gram[1]) * kFactor + gram[2]) * kFactor >> 20;
    };
    std::uint32_t state = 0xC0FFEEu;
    const auto random = [&state] { return static_cast<std::uint8_t>(Next(state) >> 24); };
    ByteVector bytes;
    // Each three bytes in a row as one number.
    std::set<std::uint32_t> grams;
    // Appends `part` unless it would repeat three bytes in a row.
    const auto appendIfNew = [&bytes, &grams](const ByteVector& part) {
        // Starting with the last two bytes, or fewer near the start, also checks the groups that
        // straddle the join.
        ByteVector tail(bytes.end() - std::min<std::ptrdiff_t>(2, std::ssize(bytes)), bytes.end());
        tail.insert(tail.end(), part.begin(), part.end());
        // Collected apart from grams, so a refused part leaves both grams and bytes unchanged.
        std::set<std::uint32_t> added;
        for (std::size_t at = 0; at + 3 <= tail.size(); ++at) {
            const std::uint32_t gram =
                std::uint32_t{tail[at]} << 16 | std::uint32_t{tail[at + 1]} << 8 | tail[at + 2];
            if (grams.contains(gram) || !added.insert(gram).second) return false;
        }
        grams.merge(added);
        bytes.insert(bytes.end(), part.begin(), part.end());
        return true;
    };
    const auto noise = [&](int count) {
        // A refused byte does not count; another is drawn until `count` have been added.
        for (int i = 0; i < count;) i += appendIfNew({random()}) ? 1 : 0;
    };
    noise(18);
    const ByteVector repeated = bytes;
    noise(20);
    for (std::size_t at = 0; at + 3 <= repeated.size(); ++at) {
        for (int found = 0; found < 34;) {
            const ByteVector other = {random(), random(), random()};
            // The original group can't count as its own collision, because grams already holds it.
            if (bucket(other.data()) == bucket(&repeated[at]) && appendIfNew(other)) ++found;
        }
    }
    noise(20);
    // Inserted directly, since appendIfNew would refuse groups it has already seen.
    bytes.insert(bytes.end(), repeated.begin(), repeated.end());
    noise(20);
    return bytes;
}

ByteVector RealTileBytes() {
    return AsBytes(ExportedFile(".bin"));
}

ByteVector RealMapBytes() {
    return AsBytes(ExportedFile(".map"));
}

ByteVector RealSpriteBytes() {
    SourceImage sheet = PictureIndexed(64, 64, 8, fixtures::SpriteSheetIndex);
    return AsBytes(Exported(std::move(sheet), ImageKind::Sprite, ".bin"));
}

std::vector<NamedInput> RoundTripInputs() {
    ByteVector distance4096 = RandomBytes(4096, 11);
    distance4096.insert(distance4096.end(), distance4096.begin(), distance4096.end());
    ByteVector distance2;
    for (int i = 0; i < 300; ++i) distance2.push_back(i % 2 == 0 ? 0x12 : 0x34);
    ByteVector everyValue;
    // Three rising passes over 0 to 255, so each value comes back only after 256 bytes.
    for (int round = 0; round < 3; ++round) {
        for (int value = 0; value < 256; ++value)
            everyValue.push_back(static_cast<std::uint8_t>(value));
    }
    return {
        {"empty", {}},
        {"one byte", {0xA5}},
        {"all one value", ByteVector(1000, 0x5A)},
        {"run of 3", Run(3)},
        {"run of 18", Run(18)},
        {"run of 19", Run(19)},
        {"run of 130", Run(130)},
        {"run of 131", Run(131)},
        {"period 1", ByteVector(300, 0x11)},
        {"period 2", distance2},
        {"period 4096", distance4096},
        {"random", RandomBytes(20000, 3)},
        {"every value in turn", everyValue},
        {"256 symbols, skewed", SkewedAllSymbols()},
        {"real tiles", RealTileBytes()},
        {"real map", RealMapBytes()},
        {"real sprites", RealSpriteBytes()},
        {"hash collisions", HashCollisionBytes()},
    };
}

}  // namespace kestrin::test
