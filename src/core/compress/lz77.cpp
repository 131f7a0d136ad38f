#include "core/compress/lz77.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#include "core/compress/stream_header.h"
#include "core/processors.h"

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

constexpr unsigned kHashBits = 12;
// Same-hash positions looked at per lookup that turn out to hold other bytes.
// Only a run of hash collisions this long could hide a match.
constexpr int kCollisionLimit = 32;
constexpr std::uint32_t kHashFactor = 2654435761u;
// kHashFactor^i for each length i.
constexpr std::array<std::uint32_t, kMaxLength + 1> kHashPowers = [] {
    std::array<std::uint32_t, kMaxLength + 1> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * kHashFactor;
    return powers;
}();

struct Match {
    std::size_t length = 0;
    std::size_t distance = 0;
};

// The longest match at each position, found exactly: one hash chain per
// length from 3 to 18, each over the last kMaxDistance positions. A match of
// length L or more exists exactly when the chain for L holds a position with
// the same first L bytes, so a few lookups find the longest match, however
// many positions share a shorter prefix. A chain is brought up to date only
// when a lookup needs it, from the window's start at most: data with few
// matches rarely looks up the longer lengths and so never pays for their
// chains. The chains hold the low 16 bits of positions, so that all of them
// stay in the cache: a stale entry can only name some earlier position, which
// the byte comparison then accepts or rejects like any other. Each finder has
// cache lines of its own, as the finders of several threads sit side by side.
class alignas(64) MatchFinder {
  public:
    explicit MatchFinder(std::span<const std::uint8_t> data)
        : data_(data), heads_(kLevels << kHashBits, 0), chains_(kLevels * kMaxDistance, 0) {}

    // The longest match for `at` at a distance of 2 or more, trying
    // `hintDistance` first. Positions are looked up in increasing order.
    Match Longest(std::size_t at, std::size_t hintDistance) {
        Match best;
        const std::size_t longest = std::min(kMaxLength, data_.size() - at);
        if (longest < kMinLength) return best;
        if (hintDistance >= kMinDistance && hintDistance <= at) {
            best = {MatchLength(at, at - hintDistance, longest), hintDistance};
        }
        // A match of length m leaves m + 1 as the next length to look up;
        // most positions stop after a lookup or two.
        while (best.length < longest) {
            const Match found = Find(at, std::max(best.length + 1, kMinLength), longest);
            if (found.length == 0) break;
            best = found;
        }
        return best.length >= kMinLength ? best : Match{};
    }

    // Forgets every position, for a search whose window starts at `start`.
    void Reset(std::size_t start) {
        std::fill(heads_.begin(), heads_.end(), std::uint16_t{0});
        std::fill(chains_.begin(), chains_.end(), std::uint16_t{0});
        frontier_.fill(start);
    }

  private:
    static constexpr std::size_t kLevels = kMaxLength - kMinLength + 1;

    // The sum of byte[at + i] * K^(length - i): the next position's follows
    // with two multiplications.
    std::uint32_t PrefixHash(std::size_t at, std::size_t length) const {
        std::uint32_t hash = 0;
        for (std::size_t i = 0; i < length; ++i) hash = (hash + data_[at + i]) * kHashFactor;
        return hash;
    }

    static std::size_t Bucket(std::uint32_t hash) { return hash >> (32 - kHashBits); }

    // Puts every position of the window before `at` that the chain for
    // `level` lacks into it, in order.
    void CatchUp(std::size_t level, std::size_t at) {
        const std::size_t length = level + kMinLength;
        std::size_t position = std::max(frontier_[level], at - std::min(at, kMaxDistance));
        frontier_[level] = std::max(frontier_[level], at);
        if (position >= at) return;
        std::uint32_t hash = PrefixHash(position, length);
        while (true) {
            std::uint16_t& head = heads_[Bucket(hash) * kLevels + level];
            chains_[position % kMaxDistance * kLevels + level] = head;
            head = static_cast<std::uint16_t>(position);
            if (++position == at) return;
            hash = (hash - data_[position - 1] * kHashPowers[length]) * kHashFactor +
                   data_[position + length - 1] * kHashFactor;
        }
    }

    std::size_t MatchLength(std::size_t at, std::size_t candidate, std::size_t longest) const {
        std::size_t length = 0;
        // Eight bytes at a time while they agree, then byte by byte.
        for (; length + 8 <= longest; length += 8) {
            std::uint64_t here;
            std::uint64_t there;
            std::memcpy(&here, data_.data() + at + length, 8);
            std::memcpy(&there, data_.data() + candidate + length, 8);
            if (here != there) break;
        }
        while (length < longest && data_[candidate + length] == data_[at + length]) ++length;
        return length;
    }

    // The nearest position at a distance of 2 or more whose first `length`
    // bytes equal those at `at`, with its whole match length.
    Match Find(std::size_t at, std::size_t length, std::size_t longest) {
        const std::size_t level = length - kMinLength;
        CatchUp(level, at);
        const std::size_t farthest = std::min(at, kMaxDistance);
        std::size_t distance =
            DistanceBack(at, heads_[Bucket(PrefixHash(at, length)) * kLevels + level]);
        for (int misses = 0; misses < kCollisionLimit && distance <= farthest;) {
            if (distance >= kMinDistance) {
                const std::size_t matched = MatchLength(at, at - distance, longest);
                if (matched >= length) return {matched, distance};
                ++misses;
            }
            const std::size_t next =
                DistanceBack(at, chains_[(at - distance) % kMaxDistance * kLevels + level]);
            // Chains only lead back; anything else is a stale entry.
            if (next <= distance) break;
            distance = next;
        }
        return {};
    }

    static std::size_t DistanceBack(std::size_t at, std::uint16_t stored) {
        return (at - stored) & 0xFFFFu;
    }

    std::span<const std::uint8_t> data_;
    // The newest position of each hash and each position's predecessor, per
    // length; the lengths of one position share a cache line.
    std::vector<std::uint16_t> heads_;
    std::vector<std::uint16_t> chains_;
    // Per length, the first position not yet in its chain.
    std::array<std::size_t, kLevels> frontier_{};
};

// Ranges of this many positions are searched apart, each by a fresh finder,
// so that the stream is the same however many threads a machine has.
constexpr std::size_t kRangeLength = std::size_t{1} << 17;
constexpr unsigned kMaxThreads = 16;

// The longest match at each position of [first, last): lengths[at] (0 when
// under 3) and distances[at]. The window reaches back before `first`, so
// references reach back across the start of the range.
void FindMatches(MatchFinder& finder, std::size_t first, std::size_t last, std::uint8_t* lengths,
                 std::uint16_t* distances) {
    finder.Reset(first - std::min(first, kMaxDistance));
    std::size_t hint = 0;
    for (std::size_t at = first; at < last; ++at) {
        const Match match = finder.Longest(at, hint);
        lengths[at] = static_cast<std::uint8_t>(match.length);
        distances[at] = static_cast<std::uint16_t>(match.distance);
        if (match.length != 0) hint = match.distance;
    }
}

// The parse: at each position where an item starts, its length (1 for a
// literal) and, for a reference, its distance. The searching threads write
// every entry, so the arrays start uninitialised and their pages are first
// touched on those threads.
struct Parse {
    explicit Parse(std::size_t n) : lengths(new std::uint8_t[n]), distances(new std::uint16_t[n]) {}
    std::unique_ptr<std::uint8_t[]> lengths;
    std::unique_ptr<std::uint16_t[]> distances;
};

// Matches depend on the data alone, not on the parse, so the ranges are
// searched on several threads at once, the last range first: the parse runs
// from the end, on the calling thread, and takes each range as soon as it is
// searched. Without helper threads, the calling thread searches each range
// as the parse reaches it.
class MatchSearch {
  public:
    MatchSearch(std::span<const std::uint8_t> data, Parse& parse)
        : data_(data),
          parse_(parse),
          rangeCount_((data.size() + kRangeLength - 1) / kRangeLength),
          searched_(rangeCount_),
          unclaimed_(rangeCount_),
          ownFinder_(data) {
        for (auto& flag : searched_) flag.store(false, std::memory_order_relaxed);
        // The calling thread parses while the helpers search; on a single
        // processor it does both in turn.
        const unsigned processors = UsableProcessors();
        const auto helpers = processors < 2 ? 0u
                                            : static_cast<unsigned>(std::min<std::size_t>(
                                                  {processors - 1, kMaxThreads, rangeCount_}));
        finders_.reserve(helpers);
        try {
            for (unsigned helper = 0; helper < helpers; ++helper) {
                finders_.emplace_back(std::make_unique<MatchFinder>(data));
                MatchFinder& finder = *finders_.back();
                threads_.emplace_back([this, &finder] {
                    while (SearchOne(finder)) {
                    }
                });
            }
        } catch (const std::system_error&) {
            // Fewer threads than hoped: the calling thread searches the rest.
        }
    }
    ~MatchSearch() {
        // Every range is claimed before the parse ends; the helpers stop then.
        for (std::thread& thread : threads_) thread.join();
    }
    MatchSearch(const MatchSearch&) = delete;
    MatchSearch& operator=(const MatchSearch&) = delete;

    // Returns once range `range` has been searched.
    void AwaitRange(std::size_t range) {
        while (!searched_[range].load(std::memory_order_acquire)) {
            // With helpers the parse is the longer task; alone, this thread searches.
            if (!threads_.empty() || !SearchOne(ownFinder_)) {
                searched_[range].wait(false, std::memory_order_acquire);
            }
        }
    }

  private:
    // Searches the next range not yet taken, from the end; false when none is left.
    bool SearchOne(MatchFinder& finder) {
        std::size_t left = unclaimed_.load(std::memory_order_relaxed);
        do {
            if (left == 0) return false;
        } while (!unclaimed_.compare_exchange_weak(left, left - 1, std::memory_order_relaxed));
        const std::size_t range = left - 1;
        const std::size_t first = range * kRangeLength;
        FindMatches(finder, first, std::min(data_.size(), first + kRangeLength),
                    parse_.lengths.get(), parse_.distances.get());
        searched_[range].store(true, std::memory_order_release);
        searched_[range].notify_all();
        return true;
    }

    std::span<const std::uint8_t> data_;
    Parse& parse_;
    std::size_t rangeCount_;
    std::vector<std::atomic<bool>> searched_;
    std::atomic<std::size_t> unclaimed_;
    MatchFinder ownFinder_;
    std::vector<std::unique_ptr<MatchFinder>> finders_;
    std::vector<std::thread> threads_;
};

// Shortest path over positions 0..n, from the end: from each position a
// literal, or a reference of any length from 3 to the longest match there.
// Only the costs of the next 18 positions are needed, kept in a ring.
Parse OptimalParse(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    Parse parse(n);
    MatchSearch search(data, parse);
    constexpr std::size_t kRing = 32;
    static_assert(kRing > kMaxLength);
    std::array<std::uint32_t, kRing> cost{};
    // The cost from the next position on, kept out of the ring: it is the
    // one every position needs at once, and a store and reload per position
    // would set the pace of the whole parse.
    std::uint32_t following = 0;
    for (std::size_t at = n; at-- > 0;) {
        if (at % kRangeLength == kRangeLength - 1 || at == n - 1) {
            search.AwaitRange(at / kRangeLength);
        }
        std::uint32_t best = following + kLiteralBits;
        std::size_t chosen = 1;
        const std::size_t longest = parse.lengths[at];
        for (std::size_t length = kMinLength; length <= longest; ++length) {
            const std::uint32_t viaReference = cost[(at + length) % kRing] + kReferenceBits;
            // Written to compile to conditional moves: noisy data defeats branches.
            const bool shorter = viaReference < best;
            best = shorter ? viaReference : best;
            chosen = shorter ? length : chosen;
        }
        cost[at % kRing] = best;
        following = best;
        parse.lengths[at] = static_cast<std::uint8_t>(chosen);
    }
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

}  // namespace kestrin
