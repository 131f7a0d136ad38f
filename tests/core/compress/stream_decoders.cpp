// SPDX-License-Identifier: MIT
#include "stream_decoders.h"

#include <stdexcept>
#include <string>

namespace kestrin::test {

namespace {

// A cursor over a borrowed stream: it owns no bytes, so the caller's buffer must outlive it.
// Sequential reads move at_, while ByteAt leaves it alone, which lets Huffman decoding look up the
// table in the middle of the bit stream.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> stream) : stream_(stream) {}

    std::uint8_t Byte() {
        if (at_ >= stream_.size()) throw std::runtime_error("read past the end of the stream");
        return stream_[at_++];
    }
    std::uint32_t Word() {
        std::uint32_t word = 0;
        // Least significant byte first: 0x10, 0x06, 0x00, 0x00 gives 0x00000610.
        for (int shift = 0; shift < 32; shift += 8) word |= std::uint32_t{Byte()} << shift;
        return word;
    }
    std::size_t At() const { return at_; }
    // Takes any offset unchecked; the next Byte() throws if it lies past the end.
    void Seek(std::size_t at) { at_ = at; }
    std::uint8_t ByteAt(std::size_t at) const {
        if (at >= stream_.size()) throw std::runtime_error("table entry past the end");
        return stream_[at];
    }

    // Only zero padding may follow, up to the next multiple of 4.
    void ExpectOnlyPadding() const {
        if (stream_.size() % 4 != 0) throw std::runtime_error("stream length not a multiple of 4");
        // The unsigned subtraction needs at_ <= size, which holds after any successful Byte().
        // With the length a multiple of 4, fewer than 4 bytes left means the padding stops at the
        // first boundary.
        if (stream_.size() - at_ >= 4) throw std::runtime_error("bytes left after the data");
        for (std::size_t i = at_; i < stream_.size(); ++i) {
            if (stream_[i] != 0) throw std::runtime_error("padding byte not zero");
        }
    }

  private:
    std::span<const std::uint8_t> stream_;
    std::size_t at_ = 0;
};

void DecodeLz77(Reader& in, std::size_t size, DecodedStream& out) {
    // A flag byte is read only while output is still due, so an empty input has none, and neither
    // does the end of a full group of eight.
    while (out.data.size() < size) {
        const std::uint8_t flags = in.Byte();
        // Flags go from the top bit down. The size test ends a partly used group; its remaining
        // flag bits are not looked at.
        for (int bit = 7; bit >= 0 && out.data.size() < size; --bit) {
            if ((flags >> bit & 1) == 0) {
                out.data.push_back(in.Byte());
                ++out.literals;
                continue;
            }
            const std::uint8_t first = in.Byte();
            const std::uint8_t second = in.Byte();
            // Lengths run from 3 to 18 and distances from 1 to 4096: 0x10, 0x01 means 1 + 3 = 4
            // bytes from 1 + 1 = 2 back.
            const std::size_t length = (first >> 4) + 3u;
            const std::size_t distance = (std::size_t{first & 0x0Fu} << 8 | second) + 1;
            if (distance > out.data.size()) throw std::runtime_error("reference before the start");
            if (out.data.size() + length > size) throw std::runtime_error("reference past the end");
            // Distance 1 decodes here without an error; the minimum is recorded so that a caller
            // can check for it.
            out.shortestDistance = std::min(out.shortestDistance, distance);
            for (std::size_t i = 0; i < length; ++i) {
                // Copied one byte at a time because a reference may overlap its own output: 18
                // bytes from 3 back repeat the same three bytes six times.
                out.data.push_back(out.data[out.data.size() - distance]);
            }
        }
    }
    in.ExpectOnlyPadding();
}

void DecodeRle(Reader& in, std::size_t size, DecodedStream& out) {
    while (out.data.size() < size) {
        const std::uint8_t flag = in.Byte();
        const bool run = (flag & 0x80) != 0;
        // Runs hold 3 to 130 bytes and literal blocks 1 to 128: 0xFF is a run of 127 + 3, 0x01 is
        // two literals.
        const std::size_t count = (flag & 0x7Fu) + (run ? 3u : 1u);
        if (out.data.size() + count > size) throw std::runtime_error("block past the end");
        if (run) {
            out.data.insert(out.data.end(), count, in.Byte());
        } else {
            for (std::size_t i = 0; i < count; ++i) out.data.push_back(in.Byte());
        }
    }
    in.ExpectOnlyPadding();
}

void DecodeHuffman(Reader& in, std::size_t size, unsigned symbolBits, DecodedStream& out) {
    // The size byte at offset 4 counts byte pairs less one, itself included: 1 ends the table at
    // 8, 3 at 12. An even value would leave the words unaligned.
    const std::size_t tableEnd = 4 + (std::size_t{in.Byte()} + 1) * 2;
    if (tableEnd % 4 != 0) throw std::runtime_error("bit stream not word aligned");
    const std::size_t root = 5;
    in.Seek(tableEnd);
    // The first word is loaded before anything is decoded, so there is one at least.
    std::uint32_t word = in.Word();
    int bitsLeft = 32;
    const std::size_t symbolsWanted = size * 8 / symbolBits;
    std::size_t symbols = 0;
    std::size_t node = root;
    std::uint8_t pending = 0;
    while (symbols < symbolsWanted) {
        // Reloaded only when another bit is needed, so codes that fill a word exactly need no word
        // after it.
        if (bitsLeft == 0) {
            word = in.Word();
            bitsLeft = 32;
        }
        const unsigned bit = word >> --bitsLeft & 1u;
        const std::uint8_t entry = in.ByteAt(node);
        // Children sit in pairs at even offsets, the 0-child first. From the root at 5, entry 0x40
        // leads to 6 or 7; entry 0xC0 at 6 leads to 8 or 9. A child always lies beyond its parent,
        // so no table can make the walk circle.
        const std::size_t child = (node & ~std::size_t{1}) + (entry & 0x3Fu) * 2 + 2 + bit;
        if (child >= tableEnd) throw std::runtime_error("child outside the table");
        // Bit 7 marks the 0-child as a leaf, bit 6 the 1-child.
        const bool leaf = (entry & (bit == 0 ? 0x80 : 0x40)) != 0;
        if (!leaf) {
            node = child;
            continue;
        }
        const std::uint8_t symbol = in.ByteAt(child);
        node = root;
        if (symbolBits == 8) {
            out.data.push_back(symbol);
        } else if (symbol > 0x0F) {
            throw std::runtime_error("4-bit leaf holds " + std::to_string(symbol));
        } else if (symbols % 2 == 0) {
            // The low nibble comes first: symbols 1 and 2 make 0x21. Two symbols are wanted per
            // byte, so none is left pending at the end.
            pending = symbol;
        } else {
            out.data.push_back(static_cast<std::uint8_t>(pending | symbol << 4));
        }
        ++symbols;
    }
    if (in.At() % 4 != 0) throw std::runtime_error("bit stream words misaligned");
    // The position is a multiple of 4 here, so the padding check leaves room for no further byte
    // at all.
    in.ExpectOnlyPadding();
}

}  // namespace

DecodedStream DecodeStream(std::span<const std::uint8_t> stream) {
    Reader in(stream);
    const std::uint32_t header = in.Word();
    DecodedStream out;
    out.type = static_cast<std::uint8_t>(header & 0xFF);
    // The low byte is the type and the upper 24 bits the unpacked size: header word 0x00001510 is
    // type 0x10 with 21 bytes.
    const std::size_t size = header >> 8;
    switch (out.type) {
        case 0x10:
            DecodeLz77(in, size, out);
            break;
        case 0x30:
            DecodeRle(in, size, out);
            break;
        case 0x28:
            DecodeHuffman(in, size, 8, out);
            break;
        case 0x24:
            DecodeHuffman(in, size, 4, out);
            break;
        default:
            throw std::runtime_error("unknown stream type " + std::to_string(out.type));
    }
    return out;
}

}  // namespace kestrin::test
