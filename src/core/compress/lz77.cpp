// SPDX-License-Identifier: MIT
#include "core/compress/lz77.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/compress/stream_header.h"
#include "core/support/error.h"
#include "core/support/parallel_for.h"
#include "core/support/text_format.h"

namespace kestrin {

namespace {

constexpr std::size_t kMinLength = 3;
constexpr std::size_t kMaxLength = 18;
constexpr std::size_t kMinDistance = 2;
constexpr std::size_t kMaxDistance = 4096;

// Cost in bits: a literal is its byte and its flag bit, a reference its two
// bytes and its flag bit. A parse with the fewest bits also has the fewest
// bytes once flag bytes are rounded up: 8 x bytes lies in [bits, bits + 7],
// so no parse with more bits can have fewer bytes.
constexpr std::uint32_t kLiteralBits = 9;
constexpr std::uint32_t kReferenceBits = 17;

// Ranges are searched apart, each by a fresh finder with the window before
// it: kOffsets positions in all, held as 16-bit offsets. A finder's memory
// grows with kOffsets, its repeated work on the window shrinks.
constexpr std::size_t kOffsets = std::size_t{1} << 15;
constexpr std::size_t kRangeLength = kOffsets - kMaxDistance;
static_assert(kOffsets <= std::size_t{1} << 16);

// Sorted sets of offsets below kOffsets: a bit per offset, a bit per non-empty
// word of those, and one word above, so that the nearest member on either
// side of any offset is three word lookups away.
class OffsetSet {
  public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    void Clear() {
        bits_.fill(0);
        words_.fill(0);
        top_ = 0;
    }
    void Insert(std::uint32_t offset) {
        bits_[offset >> 6] |= Bit(offset);
        words_[offset >> 12] |= Bit(offset >> 6);
        top_ |= Bit(offset >> 12);
    }
    void Erase(std::uint32_t offset) {
        if ((bits_[offset >> 6] &= ~Bit(offset)) != 0) return;
        if ((words_[offset >> 12] &= ~Bit(offset >> 6)) != 0) return;
        top_ &= ~Bit(offset >> 12);
    }
    // The largest member below `offset`, or kNone.
    std::uint32_t Below(std::uint32_t offset) const {
        const std::uint32_t word = offset >> 6;
        if (const std::uint64_t below = bits_[word] & (Bit(offset) - 1); below != 0) {
            return word << 6 | Highest(below);
        }
        const std::uint32_t group = word >> 6;
        if (const std::uint64_t below = words_[group] & (Bit(word) - 1); below != 0) {
            return LastIn(group << 6 | Highest(below));
        }
        if (const std::uint64_t below = top_ & (Bit(group) - 1); below != 0) {
            const std::uint32_t found = Highest(below);
            return LastIn(found << 6 | Highest(words_[found]));
        }
        return kNone;
    }
    // The smallest member above `offset`, or kNone.
    std::uint32_t Above(std::uint32_t offset) const {
        const std::uint32_t word = offset >> 6;
        if (const std::uint64_t above = bits_[word] & ~(Bit(offset) * 2 - 1); above != 0) {
            return word << 6 | Lowest(above);
        }
        const std::uint32_t group = word >> 6;
        if (const std::uint64_t above = words_[group] & ~(Bit(word) * 2 - 1); above != 0) {
            return FirstIn(group << 6 | Lowest(above));
        }
        if (const std::uint64_t above = top_ & ~(Bit(group) * 2 - 1); above != 0) {
            const std::uint32_t found = Lowest(above);
            return FirstIn(found << 6 | Lowest(words_[found]));
        }
        return kNone;
    }

  private:
    static std::uint64_t Bit(std::uint32_t index) { return std::uint64_t{1} << (index & 63); }
    static std::uint32_t Highest(std::uint64_t bits) {
        return static_cast<std::uint32_t>(63 - std::countl_zero(bits));
    }
    static std::uint32_t Lowest(std::uint64_t bits) {
        return static_cast<std::uint32_t>(std::countr_zero(bits));
    }
    std::uint32_t LastIn(std::uint32_t word) const { return word << 6 | Highest(bits_[word]); }
    std::uint32_t FirstIn(std::uint32_t word) const { return word << 6 | Lowest(bits_[word]); }

    std::array<std::uint64_t, kOffsets / 64> bits_{};
    std::array<std::uint64_t, kOffsets / 64 / 64> words_{};
    std::uint64_t top_ = 0;
};

// The longest match at every position of a range, exact whatever the data:
// the range and its window are sorted by the 18 bytes at each position, and
// among the positions 2 to 4096 back, the ones sorted next to a position on
// either side share the longest prefix with it. Those neighbours come from
// a set of the window's ranks that follows the position along. The work per
// position is a sort's share and two lookups, on noise as on long runs or
// on bytes built to collide in a hash. Positions tie only on equal bytes
// and are then ordered by themselves, so the order of any two, and with it
// every match, is the same whatever the ranges: the stream does not depend
// on how the search is split. Each finder has cache lines of its own, as the
// finders of several threads sit side by side.
class alignas(64) MatchFinder {
  public:
    explicit MatchFinder(std::span<const std::uint8_t> data)
        : data_(data),
          bytes_(kOffsets + kKeyBytes),
          sorted_(kOffsets),
          ranks_(kOffsets),
          paired_(kOffsets / 64) {}

    // lengths[at] (0 when under 3) and distances[at] for each `at` in
    // [first, last), which is at most kRangeLength long.
    void Search(std::size_t first, std::size_t last, std::uint8_t* lengths,
                std::uint16_t* distances) {
        const std::size_t start = first - std::min(first, kMaxDistance);
        const auto count = static_cast<std::uint32_t>(last - start);
        // The bytes past the end of the data read as zeros. A match is cut
        // to the data's end, and no shorter match changes by the zeros: the
        // earlier of two positions has real bytes wherever the later does.
        const std::size_t copied = std::min(data_.size(), last + kKeyBytes) - start;
        std::memcpy(bytes_.data(), data_.data() + start, copied);
        std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(copied), bytes_.end(),
                  std::uint8_t{0});
        SortOffsets(count);
        for (std::uint32_t rank = 0; rank < count; ++rank) {
            ranks_[sorted_[rank]] = static_cast<std::uint16_t>(rank);
        }
        window_.Clear();
        for (std::uint32_t offset = 0; offset < count; ++offset) {
            // The window of `offset`: the offsets 2 to 4096 back.
            if (offset >= kMinDistance && Paired(offset - kMinDistance)) {
                window_.Insert(ranks_[offset - kMinDistance]);
            }
            if (offset > kMaxDistance && Paired(offset - kMaxDistance - 1)) {
                window_.Erase(ranks_[offset - kMaxDistance - 1]);
            }
            const std::size_t at = start + offset;
            if (at < first) continue;
            std::size_t length = 0;
            std::size_t distance = 0;
            // An offset whose first three bytes occur nowhere else has no
            // match and is no match: on noise, nearly every offset.
            if (Paired(offset)) {
                const std::size_t longest = std::min(kMaxLength, data_.size() - at);
                for (const std::uint32_t rank :
                     {window_.Below(ranks_[offset]), window_.Above(ranks_[offset])}) {
                    if (rank == OffsetSet::kNone) continue;
                    const std::uint32_t other = sorted_[rank];
                    const std::size_t matched = std::min(longest, CommonPrefix(offset, other));
                    if (matched > length) {
                        length = matched;
                        distance = offset - other;
                    }
                }
            }
            lengths[at] = static_cast<std::uint8_t>(length >= kMinLength ? length : 0);
            distances[at] = static_cast<std::uint16_t>(distance);
        }
    }

  private:
    static constexpr std::size_t kKeyBytes = 24;

    void Pair(std::size_t offset) { paired_[offset >> 6] |= std::uint64_t{1} << (offset & 63); }
    bool Paired(std::size_t offset) const {
        return (paired_[offset >> 6] >> (offset & 63) & 1) != 0;
    }

    // Eight bytes of the window as one big-endian number, so that numbers
    // compare as the bytes do.
    std::uint64_t Key(std::size_t offset) const {
        std::uint64_t key;
        std::memcpy(&key, bytes_.data() + offset, 8);
        if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
        return key;
    }

    // sorted_ holds the offsets below `count` ordered by their first 18
    // bytes, ties by offset, and paired_ marks the offsets that share their
    // first three bytes with another. Counting sorts by the third, second and
    // first byte, each keeping the order of the one before, put the offsets
    // in groups of equal first three bytes; then each group is sorted by the
    // rest. On noise nearly every group is one offset.
    void SortOffsets(std::uint32_t count) {
        // counts[i][value]: the offsets whose byte i is `value`, from one
        // count over the bytes, moved along a byte at a time.
        std::array<std::array<std::uint32_t, 256>, kMinLength> counts{};
        for (std::uint32_t offset = 0; offset < count; ++offset) ++counts[0][bytes_[offset]];
        for (std::size_t i = 1; i < kMinLength; ++i) {
            counts[i] = counts[i - 1];
            --counts[i][bytes_[i - 1]];
            ++counts[i][bytes_[count + i - 1]];
        }
        for (std::uint32_t offset = 0; offset < count; ++offset) {
            sorted_[offset] = static_cast<std::uint16_t>(offset);
        }
        for (std::size_t i = kMinLength; i-- > 0;) {
            if (counts[i][bytes_[i]] == count) continue;
            std::array<std::uint32_t, 256> next;
            std::uint32_t total = 0;
            for (std::size_t value = 0; value < 256; ++value) {
                next[value] = total;
                total += counts[i][value];
            }
            // ranks_ is free until the sort is done.
            for (std::uint32_t index = 0; index < count; ++index) {
                const std::uint16_t offset = sorted_[index];
                ranks_[next[bytes_[offset + i]]++] = offset;
            }
            sorted_.swap(ranks_);
        }
        std::fill(paired_.begin(), paired_.end(), std::uint64_t{0});
        for (std::uint32_t begin = 0, end = 0; begin < count; begin = end) {
            const std::uint64_t group = Key(sorted_[begin]) >> 40;
            for (end = begin + 1; end < count && Key(sorted_[end]) >> 40 == group; ++end) {
            }
            if (end - begin == 1) continue;
            for (std::uint32_t index = begin; index < end; ++index) Pair(sorted_[index]);
            std::sort(sorted_.begin() + begin, sorted_.begin() + end,
                      [this](std::uint16_t a, std::uint16_t b) { return Before(a, b); });
        }
    }

    // Whether bytes 3 to 18 and then the offset come before at `a` than at `b`.
    bool Before(std::uint32_t a, std::uint32_t b) const {
        const std::uint64_t middleA = Key(a + kMinLength);
        const std::uint64_t middleB = Key(b + kMinLength);
        if (middleA != middleB) return middleA < middleB;
        // Bytes 11 to 17.
        const std::uint64_t lastA = Key(a + kMinLength + 8) >> 8;
        const std::uint64_t lastB = Key(b + kMinLength + 8) >> 8;
        if (lastA != lastB) return lastA < lastB;
        return a < b;
    }

    // The number of equal bytes at the two offsets, up to kKeyBytes.
    std::size_t CommonPrefix(std::uint32_t a, std::uint32_t b) const {
        for (std::size_t part = 0; part < 3; ++part) {
            const std::uint64_t differ = Key(a + part * 8) ^ Key(b + part * 8);
            if (differ != 0)
                return part * 8 + static_cast<std::size_t>(std::countl_zero(differ)) / 8;
        }
        return kKeyBytes;
    }

    std::span<const std::uint8_t> data_;
    // The range and its window, then zeros to read whole keys at its end.
    std::vector<std::uint8_t> bytes_;
    // Offsets in sorted order, and each offset's place in it.
    std::vector<std::uint16_t> sorted_;
    std::vector<std::uint16_t> ranks_;
    // A bit per offset that shares its first three bytes with another.
    std::vector<std::uint64_t> paired_;
    OffsetSet window_;
};

// The parse: at each position where an item starts, its length (1 for a
// literal) and, for a reference, its distance. The searching threads write
// every entry, so the arrays start uninitialised and their pages are first
// touched on those threads.
struct Parse {
    explicit Parse(std::size_t n) : lengths(new std::uint8_t[n]), distances(new std::uint16_t[n]) {}
    std::unique_ptr<std::uint8_t[]> lengths;
    std::unique_ptr<std::uint16_t[]> distances;
};

// Shortest path over positions 0..n, from the end: from each position a
// literal, or a reference of any length from 3 to the longest match there.
// Only the costs of the next 18 positions are needed, kept in a ring.
// Matches depend on the data alone, not on the parse, so the ranges are
// searched on several threads at once, the last range first, and parsed in
// turn by whichever thread finds the next ones searched.
Parse OptimalParse(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    Parse parse(n);
    const std::size_t rangeCount = (n + kRangeLength - 1) / kRangeLength;
    const auto rangeStart = [&](std::size_t item) {
        return (rangeCount - 1 - item) * kRangeLength;
    };
    constexpr std::size_t kRing = 32;
    static_assert(kRing > kMaxLength);
    std::array<std::uint32_t, kRing> ring{};
    std::uint32_t ringFollowing = 0;
    const unsigned threads = LoopThreads(rangeCount);
    std::vector<std::unique_ptr<MatchFinder>> finders(threads);
    ParallelForInOrder(
        rangeCount, threads,
        [&](std::size_t item, unsigned thread) {
            if (!finders[thread]) finders[thread] = std::make_unique<MatchFinder>(data);
            const std::size_t first = rangeStart(item);
            finders[thread]->Search(first, std::min(n, first + kRangeLength), parse.lengths.get(),
                                    parse.distances.get());
        },
        [&](std::size_t firstItem, std::size_t lastItem, unsigned /*thread*/) {
            // The costs in locals while the ranges are parsed: a store and reload
            // per position would set the pace of the whole parse. The cost
            // from the next position on is kept out of the ring, as it is the
            // one every position needs at once.
            // Likewise the lengths: a byte store may alias any pointer.
            std::array<std::uint32_t, kRing> cost = ring;
            std::uint32_t following = ringFollowing;
            std::uint8_t* const lengths = parse.lengths.get();
            // The ranges run from the end, so the parse goes on from one into the next.
            const std::size_t first = rangeStart(lastItem - 1);
            for (std::size_t at = std::min(n, rangeStart(firstItem) + kRangeLength);
                 at-- > first;) {
                std::uint32_t best = following + kLiteralBits;
                std::size_t chosen = 1;
                const std::size_t longest = lengths[at];
                for (std::size_t length = kMinLength; length <= longest; ++length) {
                    const std::uint32_t viaReference = cost[(at + length) % kRing] + kReferenceBits;
                    // Written to compile to conditional moves: noisy data defeats branches.
                    const bool shorter = viaReference < best;
                    best = shorter ? viaReference : best;
                    chosen = shorter ? length : chosen;
                }
                cost[at % kRing] = best;
                following = best;
                lengths[at] = static_cast<std::uint8_t>(chosen);
            }
            ring = cost;
            ringFollowing = following;
        });
    return parse;
}

}  // namespace

std::vector<std::uint8_t> CompressLz77(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> stream = StartStream(kLz77StreamType, data.size());
    const Parse parse = OptimalParse(data);
    // Room for the worst case, every item a literal; trimmed at the end.
    const std::size_t start = stream.size();
    stream.resize(start + data.size() + (data.size() + 7) / 8);
    std::uint8_t* const begin = stream.data() + start;
    std::uint8_t* out = begin;
    std::uint8_t* flags = out;
    std::size_t item = 0;
    constexpr std::uint64_t kEightLiterals = 0x0101010101010101u;
    for (std::size_t at = 0; at < data.size(); at += parse.lengths[at], ++item) {
        // A whole group of literals, common in noisy data, is copied at once.
        std::uint64_t nextLengths = 0;
        if (item % 8 == 0 && at + 8 <= data.size())
            std::memcpy(&nextLengths, &parse.lengths[at], 8);
        if (nextLengths == kEightLiterals) {
            *out++ = 0;
            std::memcpy(out, data.data() + at, 8);
            out += 8;
            at += 7;
            item += 7;
            continue;
        }
        if (item % 8 == 0) {
            flags = out++;
            *flags = 0;
        }
        const std::size_t length = parse.lengths[at];
        if (length == 1) {
            *out++ = data[at];
            continue;
        }
        *flags = static_cast<std::uint8_t>(*flags | 0x80u >> (item % 8));
        const std::size_t code = parse.distances[at] - 1u;
        *out++ = static_cast<std::uint8_t>((length - kMinLength) << 4 | code >> 8);
        *out++ = static_cast<std::uint8_t>(code);
    }
    stream.resize(start + static_cast<std::size_t>(out - begin));
    PadStream(stream);
    return stream;
}

std::vector<std::uint8_t> DecompressLz77(std::span<const std::uint8_t> stream) {
    StreamReader in(stream, kLz77StreamType);
    std::vector<std::uint8_t>& data = in.Data();
    while (!in.Done()) {
        const std::uint8_t flags = in.Byte();
        for (unsigned bit = 0; bit < 8 && !in.Done(); ++bit) {
            if ((flags & 0x80u >> bit) == 0) {
                data.push_back(in.Byte());
                continue;
            }
            const std::uint8_t first = in.Byte();
            const std::uint8_t second = in.Byte();
            const std::size_t length = (first >> 4) + kMinLength;
            const std::size_t distance = (std::size_t{first & 0x0Fu} << 8 | second) + 1;
            if (distance > data.size()) {
                throw Error(ErrorKind::Malformed,
                            FormatText("LZ77 스트림이 풀린 데이터 %d바이트째에서 %d바이트 앞을 "
                                       "가리킵니다. 데이터의 시작보다 앞입니다.",
                                       {Decimal(static_cast<long long>(data.size())),
                                        Decimal(static_cast<long long>(distance))}));
            }
            in.ExpectRoom(length);
            // Byte by byte: a reference may reach into the bytes it makes.
            for (std::size_t i = 0; i < length; ++i) data.push_back(data[data.size() - distance]);
        }
    }
    return std::move(data);
}

}  // namespace kestrin
