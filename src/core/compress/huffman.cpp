// SPDX-License-Identifier: MIT
#include "core/compress/huffman.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <queue>
#include <stdexcept>
#include <tuple>

#include "core/compress/stream_header.h"
#include "core/support/error.h"
#include "core/support/text_format.h"

namespace kestrin {

namespace {

// Children of the node in pair p (the root counts as pair 0, beside the size
// byte) lie in pair p + 1 + offset, and the offset field has 6 bits.
constexpr std::size_t kFarthestChildPair = 64;
constexpr std::uint8_t kChild0IsLeaf = 0x80;
constexpr std::uint8_t kChild1IsLeaf = 0x40;
constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);

struct Node {
    std::size_t child[2] = {kNoNode, kNoNode};
    std::uint8_t symbol = 0;
    bool IsLeaf() const { return child[0] == kNoNode; }
};

struct Tree {
    std::vector<Node> nodes;
    std::size_t root = 0;
};

// Plain Huffman merging; the tree format sets no depth limit, so its lengths
// are the optimal ones. Ties go to the node made first (leaves in symbol
// order, then merged nodes), and the lighter node of a merge is the 0-child.
Tree HuffmanTree(const std::vector<std::uint64_t>& counts) {
    Tree tree;
    using Entry = std::tuple<std::uint64_t, std::size_t>;  // count, node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) {
        if (counts[symbol] == 0) continue;
        queue.emplace(counts[symbol], tree.nodes.size());
        tree.nodes.push_back(Node{{kNoNode, kNoNode}, static_cast<std::uint8_t>(symbol)});
    }
    while (queue.size() > 1) {
        const auto [count0, node0] = queue.top();
        queue.pop();
        const auto [count1, node1] = queue.top();
        queue.pop();
        queue.emplace(count0 + count1, tree.nodes.size());
        tree.nodes.push_back(Node{{node0, node1}, 0});
    }
    tree.root = tree.nodes.size() - 1;
    return tree;
}

// Every symbol at the same depth: the tree used when the optimal one cannot
// be laid out within the offset limit.
Tree FullTree(std::size_t symbols) {
    Tree tree;
    std::vector<std::size_t> level;
    for (std::size_t symbol = 0; symbol < symbols; ++symbol) {
        level.push_back(tree.nodes.size());
        tree.nodes.push_back(Node{{kNoNode, kNoNode}, static_cast<std::uint8_t>(symbol)});
    }
    while (level.size() > 1) {
        std::vector<std::size_t> above;
        for (std::size_t i = 0; i < level.size(); i += 2) {
            above.push_back(tree.nodes.size());
            tree.nodes.push_back(Node{{level[i], level[i + 1]}, 0});
        }
        level = std::move(above);
    }
    tree.root = level.front();
    return tree;
}

// The internal nodes in table order: node k of the order has its children in
// pair k + 1, and every node must come 1 to 64 places after its parent. Each
// step takes the waiting node with the fewest internal nodes below it, which
// keeps few nodes waiting, unless that would leave some waiting node unable
// to meet its limit; then the one nearest its limit goes first.
std::optional<std::vector<std::size_t>> TableOrder(const Tree& tree) {
    std::vector<std::size_t> below(tree.nodes.size(), 0);
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        const Node& node = tree.nodes[i];
        // Children are created before their parents.
        if (!node.IsLeaf()) below[i] = 1 + below[node.child[0]] + below[node.child[1]];
    }
    struct Waiting {
        std::size_t node;
        std::size_t lastPlace;
    };
    // Sorted by lastPlace: nodes join at the back with the latest limit so far.
    std::vector<Waiting> waiting{{tree.root, 0}};
    std::vector<std::size_t> order;
    std::vector<bool> leadOk;
    while (!waiting.empty()) {
        const std::size_t place = order.size();
        const std::size_t count = waiting.size();
        // With waiting[w] taken now, those before it keep their rank r and
        // take place + 1 + r; those after it move up one and take place + r.
        leadOk.assign(count + 1, true);
        for (std::size_t r = 0; r < count; ++r) {
            leadOk[r + 1] = leadOk[r] && waiting[r].lastPlace >= place + 1 + r;
        }
        std::vector<bool> tailOk(count + 1, true);
        for (std::size_t r = count; r-- > 0;) {
            tailOk[r] = tailOk[r + 1] && waiting[r].lastPlace >= place + r;
        }
        std::size_t chosen = 0;
        bool found = false;
        for (std::size_t w = 0; w < count; ++w) {
            const Node& node = tree.nodes[waiting[w].node];
            const std::size_t joining = (tree.nodes[node.child[0]].IsLeaf() ? 0u : 1u) +
                                        (tree.nodes[node.child[1]].IsLeaf() ? 0u : 1u);
            const bool keepsLimits =
                leadOk[w] && tailOk[w + 1] && count - 1 + joining <= kFarthestChildPair;
            if (keepsLimits && (!found || below[waiting[w].node] < below[waiting[chosen].node])) {
                chosen = w;
                found = true;
            }
        }
        if (waiting[chosen].lastPlace < place) return std::nullopt;
        const std::size_t taken = waiting[chosen].node;
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(chosen));
        order.push_back(taken);
        for (const std::size_t child : tree.nodes[taken].child) {
            if (!tree.nodes[child].IsLeaf()) waiting.push_back({child, place + kFarthestChildPair});
        }
    }
    return order;
}

// The size byte and the node table, padded so that the bit stream after it
// starts on a word; nullopt when the tree does not fit the offset limit.
std::optional<std::vector<std::uint8_t>> TreeTable(const Tree& tree) {
    const std::optional<std::vector<std::size_t>> order = TableOrder(tree);
    if (!order) return std::nullopt;
    std::vector<std::size_t> placeOf(tree.nodes.size(), 0);
    for (std::size_t k = 0; k < order->size(); ++k) placeOf[(*order)[k]] = k;

    const std::size_t tableSize = (2 + 2 * order->size() + 3) / 4 * 4;
    std::vector<std::uint8_t> table(tableSize, 0);
    table[0] = static_cast<std::uint8_t>(tableSize / 2 - 1);
    // The byte of `node` when it sits in pair `pair`: node k of the order has
    // its children in pair k + 1, which is k - pair pairs past the nearest.
    const auto nodeByte = [&](std::size_t node, std::size_t pair) {
        const Node& n = tree.nodes[node];
        if (n.IsLeaf()) return n.symbol;
        auto byte = static_cast<std::uint8_t>(placeOf[node] - pair);
        if (tree.nodes[n.child[0]].IsLeaf()) byte |= kChild0IsLeaf;
        if (tree.nodes[n.child[1]].IsLeaf()) byte |= kChild1IsLeaf;
        return byte;
    };
    table[1] = nodeByte(tree.root, 0);
    for (std::size_t k = 0; k < order->size(); ++k) {
        const Node& parent = tree.nodes[(*order)[k]];
        for (std::size_t side = 0; side < 2; ++side) {
            table[2 * (k + 1) + side] = nodeByte(parent.child[side], k + 1);
        }
    }
    return table;
}

struct Code {
    // Code words fit: one longer than 64 bits needs a symbol count near
    // Fibonacci(64), far beyond 2^25 symbols.
    std::uint64_t bits = 0;
    unsigned length = 0;
};

void AssignCodes(const Tree& tree, std::size_t node, Code code, std::vector<Code>& codes) {
    const Node& n = tree.nodes[node];
    if (n.IsLeaf()) {
        codes[n.symbol] = code;
        return;
    }
    for (std::uint64_t bit = 0; bit < 2; ++bit) {
        AssignCodes(tree, n.child[bit], Code{code.bits << 1 | bit, code.length + 1}, codes);
    }
}

// 32-bit little-endian words, each filled from bit 31 down, stored into room
// made beforehand for all of them. The bits not yet stored wait at the top of
// a 64-bit word, fewer than 32 of them between two codes.
class BitWriter {
  public:
    explicit BitWriter(std::uint8_t* out) : out_(out) {}

    void Put(const Code& code) {
        if (code.length > 32) {
            PutShort(code.bits >> 32, code.length - 32);
            PutShort(code.bits & 0xFFFFFFFFu, 32);
        } else {
            PutShort(code.bits, code.length);
        }
    }
    // Stores the last, partly filled word.
    void Finish() {
        if (used_ > 0) Store(static_cast<std::uint32_t>(pending_ >> 32));
    }

  private:
    // 1 to 32 bits.
    void PutShort(std::uint64_t bits, unsigned length) {
        pending_ |= bits << (64 - used_ - length);
        used_ += length;
        if (used_ >= 32) {
            Store(static_cast<std::uint32_t>(pending_ >> 32));
            pending_ <<= 32;
            used_ -= 32;
        }
    }
    // Byte by byte in the word's order, which compilers make one store.
    void Store(std::uint32_t word) {
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
        std::memcpy(out_, bytes, 4);
        out_ += 4;
    }

    std::uint8_t* out_;
    std::uint64_t pending_ = 0;
    unsigned used_ = 0;
};

// How often each byte value occurs; four tables, so that a long run of one
// value does not wait on its own count at every byte.
std::array<std::uint64_t, 256> ByteCounts(std::span<const std::uint8_t> data) {
    std::array<std::array<std::uint32_t, 256>, 4> partial{};
    std::size_t at = 0;
    for (; at + 4 <= data.size(); at += 4) {
        ++partial[0][data[at]];
        ++partial[1][data[at + 1]];
        ++partial[2][data[at + 2]];
        ++partial[3][data[at + 3]];
    }
    for (; at < data.size(); ++at) ++partial[0][data[at]];
    std::array<std::uint64_t, 256> counts{};
    for (const auto& table : partial) {
        for (std::size_t value = 0; value < 256; ++value) counts[value] += table[value];
    }
    return counts;
}

std::vector<std::uint8_t> CompressHuffman(std::span<const std::uint8_t> data, unsigned symbolBits,
                                          std::uint8_t type) {
    std::vector<std::uint8_t> stream = StartStream(type, data.size());
    const std::size_t symbols = std::size_t{1} << symbolBits;
    const auto symbolMask = static_cast<std::uint8_t>(symbols - 1);
    const unsigned perByte = 8 / symbolBits;

    const std::array<std::uint64_t, 256> byteCounts = ByteCounts(data);
    std::vector<std::uint64_t> counts(symbols, 0);
    for (std::size_t value = 0; value < 256; ++value) {
        for (unsigned s = 0; s < perByte; ++s) {
            counts[(value >> (s * symbolBits)) & symbolMask] += byteCounts[value];
        }
    }
    // A tree needs two leaves; a symbol that never occurs makes up the number.
    auto present = static_cast<std::size_t>(
        std::count_if(counts.begin(), counts.end(), [](std::uint64_t c) { return c > 0; }));
    for (std::size_t symbol = 0; present < 2; ++symbol) {
        if (counts[symbol] == 0) {
            counts[symbol] = 1;
            ++present;
        }
    }
    Tree tree = HuffmanTree(counts);
    std::optional<std::vector<std::uint8_t>> table = TreeTable(tree);
    if (!table) {
        tree = FullTree(symbols);
        table = TreeTable(tree);
        if (!table) throw std::logic_error("the full Huffman tree does not fit its table");
    }

    std::vector<Code> codes(symbols);
    AssignCodes(tree, tree.root, Code{}, codes);
    // The code of each byte value: its symbols' codes one after the other,
    // the low half first. Two 4-bit codes have at most 15 bits each.
    std::array<Code, 256> byteCodes{};
    std::uint64_t bitCount = 0;
    for (std::size_t value = 0; value < 256; ++value) {
        Code& code = byteCodes[value];
        for (unsigned s = 0; s < perByte; ++s) {
            const Code& symbolCode = codes[(value >> (s * symbolBits)) & symbolMask];
            code = {code.bits << symbolCode.length | symbolCode.bits,
                    code.length + symbolCode.length};
        }
        bitCount += byteCounts[value] * code.length;
    }
    // The table ends on a word, and the bit stream is one word at least, so
    // that empty data unpacks like any other.
    const std::size_t bitsAt = stream.size() + table->size();
    const std::size_t words = std::max<std::uint64_t>(1, (bitCount + 31) / 32);
    stream.reserve(bitsAt + 4 * words);
    stream.insert(stream.end(), table->begin(), table->end());
    stream.resize(bitsAt + 4 * words, 0);
    BitWriter writer(stream.data() + bitsAt);
    for (const std::uint8_t byte : data) writer.Put(byteCodes[byte]);
    writer.Finish();
    return stream;
}

// The tree's table starts at the size byte, beside the root; node entries
// are addressed by their offset in the stream.
constexpr std::size_t kTreeStart = 4;
constexpr std::size_t kRoot = kTreeStart + 1;

std::vector<std::uint8_t> DecompressHuffman(std::span<const std::uint8_t> stream,
                                            unsigned symbolBits, std::uint8_t type) {
    StreamReader in(stream, type);
    const std::size_t treeEnd = kTreeStart + (std::size_t{in.Byte()} + 1) * 2;
    if (treeEnd % 4 != 0) {
        throw Error(ErrorKind::Malformed,
                    FormatText("허프만 스트림의 트리가 %d바이트째에서 끝나 비트열이 4바이트 "
                               "경계에서 시작하지 않습니다.",
                               {Decimal(static_cast<long long>(treeEnd))}));
    }
    in.Seek(treeEnd);
    const std::span<const std::uint8_t> bytes = in.Stream();
    std::vector<std::uint8_t>& data = in.Data();
    // The BIOS loads a word before it looks at the tree, so even empty data
    // has one.
    std::uint32_t word = 0;
    unsigned bitsLeft = 0;
    const auto loadWord = [&] {
        word = 0;
        for (unsigned shift = 0; shift < 32; shift += 8) word |= std::uint32_t{in.Byte()} << shift;
        bitsLeft = 32;
    };
    loadWord();
    const unsigned perByte = 8 / symbolBits;
    unsigned symbolsInByte = 0;
    std::uint8_t pending = 0;
    std::size_t node = kRoot;
    while (!in.Done()) {
        if (bitsLeft == 0) loadWord();
        const unsigned bit = word >> --bitsLeft & 1u;
        const std::uint8_t entry = bytes[node];
        const std::size_t child = (node & ~std::size_t{1}) + (entry & 0x3Fu) * 2 + 2 + bit;
        if (child >= treeEnd) {
            throw Error(ErrorKind::Malformed,
                        FormatText("허프만 트리의 %d바이트째 노드가 %d바이트째를 가리킵니다. "
                                   "트리는 %d바이트째에서 끝납니다.",
                                   {Decimal(static_cast<long long>(node)),
                                    Decimal(static_cast<long long>(child)),
                                    Decimal(static_cast<long long>(treeEnd))}));
        }
        if ((entry & (bit == 0 ? kChild0IsLeaf : kChild1IsLeaf)) == 0) {
            node = child;
            continue;
        }
        node = kRoot;
        const std::uint8_t symbol = bytes[child];
        if (symbol >> symbolBits != 0) {
            throw Error(ErrorKind::Malformed,
                        FormatText("4비트 허프만 트리의 %d바이트째 잎이 %d입니다. 4비트 값은 "
                                   "15까지입니다.",
                                   {Decimal(static_cast<long long>(child)), Decimal(symbol)}));
        }
        // Symbols fill each byte from its low bits.
        pending = static_cast<std::uint8_t>(pending | symbol << (symbolsInByte * symbolBits));
        if (++symbolsInByte == perByte) {
            data.push_back(pending);
            pending = 0;
            symbolsInByte = 0;
        }
    }
    return std::move(data);
}

}  // namespace

std::vector<std::uint8_t> DecompressHuffman8(std::span<const std::uint8_t> stream) {
    return DecompressHuffman(stream, 8, kHuffman8StreamType);
}

std::vector<std::uint8_t> DecompressHuffman4(std::span<const std::uint8_t> stream) {
    return DecompressHuffman(stream, 4, kHuffman4StreamType);
}

std::vector<std::uint8_t> CompressHuffman8(std::span<const std::uint8_t> data) {
    return CompressHuffman(data, 8, kHuffman8StreamType);
}

std::vector<std::uint8_t> CompressHuffman4(std::span<const std::uint8_t> data) {
    return CompressHuffman(data, 4, kHuffman4StreamType);
}

}  // namespace kestrin
