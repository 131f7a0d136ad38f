#include "core/compress/huffman.h"

#include <algorithm>
#include <optional>
#include <queue>
#include <stdexcept>
#include <tuple>

#include "core/compress/stream_header.h"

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

// 32-bit little-endian words, each filled from bit 31 down.
class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& stream) : stream_(stream) {}

    void Put(const Code& code) {
        for (unsigned i = code.length; i-- > 0;) {
            word_ |= static_cast<std::uint32_t>((code.bits >> i) & 1u) << (31 - used_);
            if (++used_ == 32) Flush();
        }
    }
    // Writes the last, partly filled word; at least one word in all.
    void Finish() {
        if (used_ > 0 || !wroteWord_) Flush();
    }

  private:
    void Flush() {
        for (int shift = 0; shift < 32; shift += 8) {
            stream_.push_back(static_cast<std::uint8_t>(word_ >> shift));
        }
        word_ = 0;
        used_ = 0;
        wroteWord_ = true;
    }

    std::vector<std::uint8_t>& stream_;
    std::uint32_t word_ = 0;
    unsigned used_ = 0;
    bool wroteWord_ = false;
};

std::vector<std::uint8_t> CompressHuffman(std::span<const std::uint8_t> data, unsigned symbolBits,
                                          std::uint8_t type) {
    std::vector<std::uint8_t> stream = StartStream(type, data.size());
    const std::size_t symbols = std::size_t{1} << symbolBits;
    const auto symbolMask = static_cast<std::uint8_t>(symbols - 1);
    const unsigned perByte = 8 / symbolBits;

    std::vector<std::uint64_t> counts(symbols, 0);
    for (const std::uint8_t byte : data) {
        for (unsigned s = 0; s < perByte; ++s) ++counts[(byte >> (s * symbolBits)) & symbolMask];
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
    stream.insert(stream.end(), table->begin(), table->end());

    std::vector<Code> codes(symbols);
    AssignCodes(tree, tree.root, Code{}, codes);
    BitWriter writer(stream);
    for (const std::uint8_t byte : data) {
        for (unsigned s = 0; s < perByte; ++s)
            writer.Put(codes[(byte >> (s * symbolBits)) & symbolMask]);
    }
    writer.Finish();
    PadStream(stream);
    return stream;
}

}  // namespace

std::vector<std::uint8_t> CompressHuffman8(std::span<const std::uint8_t> data) {
    return CompressHuffman(data, 8, kHuffman8StreamType);
}

std::vector<std::uint8_t> CompressHuffman4(std::span<const std::uint8_t> data) {
    return CompressHuffman(data, 4, kHuffman4StreamType);
}

}  // namespace kestrin
