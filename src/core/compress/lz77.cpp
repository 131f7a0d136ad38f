#include "core/compress/lz77.h"

#include <algorithm>
#include <limits>

#include "core/compress/stream_header.h"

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

constexpr unsigned kHashBits = 16;
// Candidates looked at per position after the previous position's distance.
// Data with more same-hash positions in the window than this and no
// 18-byte match among them may miss its longest match; the bound keeps the
// worst case linear.
constexpr int kChainLimit = 256;
constexpr std::uint32_t kNoPosition = std::numeric_limits<std::uint32_t>::max();

struct Match {
    std::size_t length = 0;
    std::size_t distance = 0;
};

// Hash chains over the last kMaxDistance positions; positions are visited in
// order, each looked up before it is added.
class MatchFinder {
  public:
    explicit MatchFinder(std::span<const std::uint8_t> data)
        : data_(data), head_(std::size_t{1} << kHashBits, kNoPosition), prev_(kMaxDistance) {}

    // The longest match for `at` at a distance of 2 or more, trying
    // `hintDistance` first, then adds `at` to the chains.
    Match LongestAndAdd(std::size_t at, std::size_t hintDistance) {
        Match best;
        if (at + kMinLength > data_.size()) return best;
        const std::size_t limit = std::min(kMaxLength, data_.size() - at);
        if (hintDistance >= kMinDistance && hintDistance <= at) {
            Consider(at, at - hintDistance, limit, best);
        }
        const std::uint32_t hash = HashAt(at);
        std::uint32_t candidate = head_[hash];
        for (int steps = 0; best.length < limit && steps < kChainLimit; ++steps) {
            if (candidate == kNoPosition || candidate + kMaxDistance < at) break;
            if (at - candidate >= kMinDistance) Consider(at, candidate, limit, best);
            candidate = prev_[candidate % kMaxDistance];
        }
        prev_[at % kMaxDistance] = head_[hash];
        head_[hash] = static_cast<std::uint32_t>(at);
        return best;
    }

  private:
    std::uint32_t HashAt(std::size_t at) const {
        const std::uint32_t bytes = static_cast<std::uint32_t>(data_[at]) |
                                    static_cast<std::uint32_t>(data_[at + 1]) << 8 |
                                    static_cast<std::uint32_t>(data_[at + 2]) << 16;
        return (bytes * 2654435761u) >> (32 - kHashBits);
    }

    void Consider(std::size_t at, std::size_t candidate, std::size_t limit, Match& best) const {
        // A candidate that cannot beat the best fails at the best's length first.
        if (data_[candidate + best.length] != data_[at + best.length]) return;
        std::size_t length = 0;
        while (length < limit && data_[candidate + length] == data_[at + length]) ++length;
        if (length > best.length) best = {length, at - candidate};
    }

    std::span<const std::uint8_t> data_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> prev_;
};

struct Item {
    std::size_t length;  // 1 for a literal
    std::size_t distance;
};

// Shortest path over positions 0..n: from each position a literal, or a
// reference of any length from 3 to the longest match found there.
std::vector<Item> OptimalParse(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<std::uint32_t> cost(n + 1, std::numeric_limits<std::uint32_t>::max());
    std::vector<std::uint8_t> arrivalLength(n + 1, 0);
    std::vector<std::uint16_t> arrivalDistance(n + 1, 0);
    cost[0] = 0;
    MatchFinder finder(data);
    std::size_t hint = 0;
    for (std::size_t at = 0; at < n; ++at) {
        const std::uint32_t here = cost[at];
        if (here + kLiteralBits < cost[at + 1]) {
            cost[at + 1] = here + kLiteralBits;
            arrivalLength[at + 1] = 1;
        }
        const Match match = finder.LongestAndAdd(at, hint);
        if (match.length < kMinLength) continue;
        hint = match.distance;
        const std::uint32_t viaReference = here + kReferenceBits;
        for (std::size_t length = kMinLength; length <= match.length; ++length) {
            if (viaReference < cost[at + length]) {
                cost[at + length] = viaReference;
                arrivalLength[at + length] = static_cast<std::uint8_t>(length);
                arrivalDistance[at + length] = static_cast<std::uint16_t>(match.distance);
            }
        }
    }
    std::vector<Item> items;
    for (std::size_t end = n; end > 0; end -= items.back().length) {
        items.push_back({arrivalLength[end], arrivalDistance[end]});
    }
    std::reverse(items.begin(), items.end());
    return items;
}

}  // namespace

std::vector<std::uint8_t> CompressLz77(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> stream = StartStream(kLz77StreamType, data.size());
    const std::vector<Item> items = OptimalParse(data);
    stream.reserve(stream.size() + items.size() * 2 + items.size() / 8 + 4);
    std::size_t source = 0;
    std::size_t flagAt = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i % 8 == 0) {
            flagAt = stream.size();
            stream.push_back(0);
        }
        const Item& item = items[i];
        if (item.length == 1) {
            stream.push_back(data[source]);
        } else {
            stream[flagAt] = static_cast<std::uint8_t>(stream[flagAt] | 0x80u >> (i % 8));
            const std::size_t code = item.distance - 1;
            stream.push_back(
                static_cast<std::uint8_t>((item.length - kMinLength) << 4 | code >> 8));
            stream.push_back(static_cast<std::uint8_t>(code));
        }
        source += item.length;
    }
    PadStream(stream);
    return stream;
}

}  // namespace kestrin
