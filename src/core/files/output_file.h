// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace kestrin {

// One output file of an export. Writers append bytes; they gather in a buffer
// that a file on disk drains in large blocks and a file in memory keeps whole.
//
// The hot writers format straight into the buffer: Room(n) gives space for n
// bytes, Advance(k) keeps the first k of them. Everything else is built on it.
static_assert(std::endian::native == std::endian::little,
              "hex formatting stores words as little-endian");

class OutputFile {
  public:
    explicit OutputFile(std::string fileName) : fileName_(std::move(fileName)) {}
    virtual ~OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    char* Room(std::size_t size) {
        if (buffer_.size() - used_ < size) MakeRoom(size);
        return buffer_.data() + used_;
    }
    void Advance(std::size_t written) {
        used_ += written;
        if (used_ >= drainAt_) DrainBuffer();
    }

    void Put(char c) {
        *Room(1) = c;
        Advance(1);
    }
    void Append(std::string_view text) {
        std::memcpy(Room(text.size()), text.data(), text.size());
        Advance(text.size());
    }
    // "0x%X,": upper-case hexadecimal, no leading zeros, a comma after it.
    void AppendHexValue(std::uint32_t value) {
        char* start = Room(kMaxHexValueLength);
        Advance(static_cast<std::size_t>(WriteHexValue(start, value) - start));
    }
    // "%d"
    void AppendDecimal(std::int64_t value);
    void PutByte(std::uint8_t value) { Put(static_cast<char>(value)); }
    void PutWord16(std::uint16_t value) {
        char* out = Room(2);
        out[0] = static_cast<char>(value & 0xFF);
        out[1] = static_cast<char>(value >> 8);
        Advance(2);
    }
    void PutBytes(const std::uint8_t* data, std::size_t size) {
        if (size == 0) return;
        std::memcpy(Room(size), data, size);
        Advance(size);
    }

    // Appends finished text of any length. A file on disk writes a long
    // text out as it stands instead of copying it through the buffer.
    virtual void AppendBlock(std::string_view text) { Append(text); }
    // The same for several texts one after another; a file on disk writes
    // them with one call.
    virtual void AppendBlocks(std::span<const std::string_view> texts) {
        for (const std::string_view text : texts) AppendBlock(text);
    }

    // Everything written so far that has not been drained.
    const std::string& Buffered() const {
        buffer_.resize(used_);
        return buffer_;
    }
    // The same without trimming the buffer, so that the room made stays.
    std::string_view BufferedView() const { return {buffer_.data(), used_}; }

    // "0x" + at most 8 digits + ",".
    static constexpr std::size_t kMaxHexValueLength = 11;
    // Writes "0x%X," at `out` and returns the end of it; the 11 bytes from
    // `out` may be overwritten. Every byte of the value becomes its two digits
    // by table, and the leading zeros are shifted out of the word that holds
    // them: no branch per digit, as this runs once per pixel.
    static char* WriteHexValue(char* out, std::uint32_t value) {
        const std::uint64_t allDigits = std::uint64_t{kHexPairs[value >> 24]} |
                                        std::uint64_t{kHexPairs[(value >> 16) & 0xFF]} << 16 |
                                        std::uint64_t{kHexPairs[(value >> 8) & 0xFF]} << 32 |
                                        std::uint64_t{kHexPairs[value & 0xFF]} << 48;
        const std::size_t digitCount = DigitCount(value);
        const std::uint64_t digits = allDigits >> (8 * (8 - digitCount));
        out[0] = '0';
        out[1] = 'x';
        std::memcpy(out + 2, &digits, sizeof digits);
        out[2 + digitCount] = ',';
        return out + 3 + digitCount;
    }
    // The same for a value below 0x10000: the whole text from a table, in a
    // single 8-byte store.
    static char* WriteHexValue16(char* out, std::uint16_t value) {
        const std::uint64_t text = kHexTexts16[value];
        std::memcpy(out, &text, sizeof text);
        return out + (text >> 56);
    }

  protected:
    // A few hundred KiB per write keeps system calls rare without holding much.
    static constexpr std::size_t kDrainSize = 256 * 1024;
    // Called once the buffer holds kDrainSize bytes, and by Finish, with the
    // buffer and the number of bytes of output in it. A file on disk takes
    // them and returns true; it may swap `buffer` for a string of its own,
    // whose contents are then free to overwrite. A file in memory keeps them.
    virtual bool Drain(std::string& /*buffer*/, std::size_t /*size*/) { return false; }
    // Hands whatever is buffered to Drain.
    void DrainBuffer() {
        if (Drain(buffer_, used_)) {
            used_ = 0;
        } else {
            drainAt_ = std::numeric_limits<std::size_t>::max();
        }
    }

  private:
    void MakeRoom(std::size_t size);

    // Hexadecimal digits without leading zeros, at least one.
    static constexpr std::size_t DigitCount(std::uint32_t value) {
        return (static_cast<std::size_t>(std::bit_width(value | 1)) + 3) / 4;
    }
    // The two upper-case digits of every byte value, the first in the low byte,
    // so that a little-endian store writes them in reading order.
    static constexpr std::array<std::uint16_t, 256> kHexPairs = [] {
        constexpr char digits[] = "0123456789ABCDEF";
        std::array<std::uint16_t, 256> pairs{};
        for (std::size_t i = 0; i < 256; ++i) {
            pairs[i] = static_cast<std::uint16_t>(digits[i >> 4] | digits[i & 0xF] << 8);
        }
        return pairs;
    }();

    // "0x%X," of every value below 0x10000, at most 7 bytes in reading order,
    // with its length in the top byte: 512 KiB.
    static const std::array<std::uint64_t, 0x10000> kHexTexts16;

    std::string fileName_;
    // Holds used_ bytes of output; the rest is room already made. Buffered()
    // trims it, so it is mutable.
    mutable std::string buffer_;
    std::size_t used_ = 0;
    std::size_t drainAt_ = kDrainSize;
};

}  // namespace kestrin
