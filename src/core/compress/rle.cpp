#include "core/compress/rle.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "core/compress/stream_header.h"

namespace kestrin {

namespace {

constexpr std::size_t kMaxLiterals = 128;
constexpr std::size_t kMinRun = 3;
constexpr std::size_t kMaxRun = 130;

struct Block {
    std::size_t length;
    bool run;
};

// best[j] is the fewest bytes for data[0, j). A literal block [i, j) costs
// 1 + (j - i) for j - i <= 128; a run [i, j) of one value costs 2 for
// 3 <= j - i <= 130. Both minima over i come from sliding-window minimum
// queues, so the parse is exact in linear time.
std::vector<Block> OptimalBlocks(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<std::size_t> best(n + 1, 0);
    std::vector<Block> arrival(n + 1, Block{0, false});
    // Starts i, with best[i] - i (literals) or best[i] (runs) increasing.
    std::deque<std::size_t> literalStarts;
    std::deque<std::size_t> runStarts;
    std::size_t sameFrom = 0;  // first index of the run of equal bytes ending at j - 1
    for (std::size_t j = 1; j <= n; ++j) {
        const std::size_t newStart = j - 1;
        while (!literalStarts.empty() &&
               best[literalStarts.back()] + newStart >= best[newStart] + literalStarts.back()) {
            literalStarts.pop_back();
        }
        literalStarts.push_back(newStart);
        if (literalStarts.front() + kMaxLiterals < j) literalStarts.pop_front();

        if (j >= 2 && data[j - 1] != data[j - 2]) {
            sameFrom = j - 1;
            runStarts.clear();
        }
        if (j >= kMinRun && j - kMinRun >= sameFrom) {
            const std::size_t runStart = j - kMinRun;
            while (!runStarts.empty() && best[runStarts.back()] >= best[runStart]) {
                runStarts.pop_back();
            }
            runStarts.push_back(runStart);
            if (runStarts.front() + kMaxRun < j) runStarts.pop_front();
        }

        const std::size_t literalFrom = literalStarts.front();
        best[j] = best[literalFrom] + 1 + (j - literalFrom);
        arrival[j] = {j - literalFrom, false};
        if (!runStarts.empty() && best[runStarts.front()] + 2 < best[j]) {
            best[j] = best[runStarts.front()] + 2;
            arrival[j] = {j - runStarts.front(), true};
        }
    }
    std::vector<Block> blocks;
    for (std::size_t end = n; end > 0; end -= blocks.back().length) blocks.push_back(arrival[end]);
    std::reverse(blocks.begin(), blocks.end());
    return blocks;
}

}  // namespace

std::vector<std::uint8_t> CompressRle(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> stream = StartStream(kRleStreamType, data.size());
    stream.reserve(stream.size() + data.size() + data.size() / kMaxLiterals + 4);
    std::size_t at = 0;
    for (const Block& block : OptimalBlocks(data)) {
        if (block.run) {
            stream.push_back(static_cast<std::uint8_t>(0x80u | (block.length - kMinRun)));
            stream.push_back(data[at]);
        } else {
            stream.push_back(static_cast<std::uint8_t>(block.length - 1));
            stream.insert(stream.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(at + block.length));
        }
        at += block.length;
    }
    PadStream(stream);
    return stream;
}

}  // namespace kestrin
