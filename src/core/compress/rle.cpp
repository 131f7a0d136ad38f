// SPDX-License-Identifier: MIT
#include "core/compress/rle.h"

#include <array>
#include <cstring>

#include "core/compress/stream_header.h"

namespace kestrin {

namespace {

constexpr std::size_t kMaxLiterals = 128;
constexpr std::size_t kMinRun = 3;
constexpr std::size_t kMaxRun = 130;
constexpr std::uint8_t kRunFlag = 0x80;

// Holds the last kSize values pushed at increasing positions; a position's
// slot is its low bits. Every window of the parse spans fewer positions.
template <typename Value>
class Ring {
  public:
    static constexpr std::size_t kSize = 256;
    Value& operator[](std::size_t position) { return values_[position % kSize]; }

  private:
    std::array<Value, kSize> values_{};
};

// A sliding-window minimum queue of start positions, front first, with their
// keys strictly increasing; it never holds more than a window's positions.
class StartQueue {
  public:
    bool Empty() const { return front_ == back_; }
    std::size_t Size() const { return back_ - front_; }
    std::size_t Front() { return starts_[front_]; }
    std::size_t Back() { return starts_[back_ - 1]; }
    void PushBack(std::size_t start) { starts_[back_++] = start; }
    void PopBack() { --back_; }
    void PopFront() { ++front_; }
    void Clear() { front_ = back_; }

  private:
    Ring<std::size_t> starts_;
    std::size_t front_ = 0;
    std::size_t back_ = 0;
};

}  // namespace

// best[j] is the fewest bytes for data[0, j). A literal block [i, j) costs
// 1 + (j - i) for j - i <= 128; a run [i, j) of one value costs 2 for
// 3 <= j - i <= 130. Both minima over i come from sliding-window minimum
// queues, so the parse is exact in linear time; on ties the shorter block
// wins, and a run only when it is strictly cheaper than the literals. Only
// the last window of best is kept; the parse itself is one flag byte per
// position, the flag of the block that ends there, from which the stream is
// written back to front into its final size.
std::vector<std::uint8_t> CompressRle(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<std::uint8_t> stream = StartStream(kRleStreamType, n);
    std::vector<std::uint8_t> flagEndingAt(n + 1);
    Ring<std::size_t> best;
    best[0] = 0;
    StartQueue literalStarts;  // keyed by best[i] - i
    StartQueue runStarts;      // keyed by best[i]
    std::size_t sameFrom = 0;  // first index of the run of equal bytes ending at j - 1
    for (std::size_t j = 1; j <= n; ++j) {
        const std::size_t newStart = j - 1;
        while (!literalStarts.Empty() &&
               best[literalStarts.Back()] + newStart >= best[newStart] + literalStarts.Back()) {
            literalStarts.PopBack();
        }
        literalStarts.PushBack(newStart);
        if (literalStarts.Front() + kMaxLiterals < j) literalStarts.PopFront();

        if (j >= 2 && data[j - 1] != data[j - 2]) {
            sameFrom = j - 1;
            runStarts.Clear();
        }
        if (j >= kMinRun && j - kMinRun >= sameFrom) {
            const std::size_t runStart = j - kMinRun;
            while (!runStarts.Empty() && best[runStarts.Back()] >= best[runStart]) {
                runStarts.PopBack();
            }
            runStarts.PushBack(runStart);
            if (runStarts.Front() + kMaxRun < j) runStarts.PopFront();
        }

        const std::size_t literalFrom = literalStarts.Front();
        std::size_t cost = best[literalFrom] + 1 + (j - literalFrom);
        auto flag = static_cast<std::uint8_t>(j - literalFrom - 1);
        if (!runStarts.Empty() && best[runStarts.Front()] + 2 < cost) {
            cost = best[runStarts.Front()] + 2;
            flag = static_cast<std::uint8_t>(kRunFlag | (j - runStarts.Front() - kMinRun));
        }
        best[j] = cost;
        flagEndingAt[j] = flag;

        // Where literals won, the literal queue may have settled: its front
        // f alone, or f and j - 1 with best[j - 1] - (j - 1) one above f's.
        // Each step without three equal bytes then keeps that shape: the new
        // start replaces j - 1, and f gives way to j - 1 once out of reach.
        // So the queues wait until a run is possible again, and are rebuilt.
        if ((flag & kRunFlag) != 0) continue;
        const std::size_t last = literalStarts.Back();
        if (literalStarts.Size() > 2 ||
            (literalStarts.Size() == 2 &&
             best[last] + literalFrom != best[literalFrom] + last + 1)) {
            continue;
        }
        std::size_t from = literalFrom;
        while (j < n && (j < 2 || data[j] != data[j - 1] || data[j - 1] != data[j - 2])) {
            ++j;
            if (data[j - 1] != data[j - 2]) sameFrom = j - 1;
            if (from + kMaxLiterals < j) from = j - 1;
            best[j] = best[from] + 1 + (j - from);
            flagEndingAt[j] = static_cast<std::uint8_t>(j - from - 1);
        }
        literalStarts.Clear();
        literalStarts.PushBack(from);
        if (from != j - 1) literalStarts.PushBack(j - 1);
        runStarts.Clear();
    }

    std::size_t at = stream.size() + best[n];
    stream.reserve((at + 3) / 4 * 4);
    stream.resize(at);
    for (std::size_t end = n; end > 0;) {
        const std::uint8_t flag = flagEndingAt[end];
        if (flag & kRunFlag) {
            at -= 2;
            stream[at] = flag;
            stream[at + 1] = data[end - 1];
            end -= static_cast<std::size_t>(flag - kRunFlag) + kMinRun;
        } else {
            const std::size_t length = flag + 1u;
            at -= 1 + length;
            stream[at] = flag;
            end -= length;
            std::memcpy(stream.data() + at + 1, data.data() + end, length);
        }
    }
    PadStream(stream);
    return stream;
}

std::vector<std::uint8_t> DecompressRle(std::span<const std::uint8_t> stream) {
    StreamReader in(stream, kRleStreamType);
    std::vector<std::uint8_t>& data = in.Data();
    while (!in.Done()) {
        const std::uint8_t flag = in.Byte();
        if (flag & kRunFlag) {
            const std::size_t length = (flag & 0x7Fu) + kMinRun;
            in.ExpectRoom(length);
            data.insert(data.end(), length, in.Byte());
            continue;
        }
        const std::size_t length = flag + 1u;
        in.ExpectRoom(length);
        for (std::size_t i = 0; i < length; ++i) data.push_back(in.Byte());
    }
    return std::move(data);
}

}  // namespace kestrin
