#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kestrin {

// One output file of an export. Writers append bytes; they gather in a buffer
// that a file on disk drains in large blocks and a file in memory keeps whole.
class OutputFile {
  public:
    explicit OutputFile(std::string fileName) : fileName_(std::move(fileName)) {}
    virtual ~OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    void Put(char c) {
        buffer_.push_back(c);
        if (buffer_.size() >= kDrainSize) Drain(buffer_);
    }
    void Append(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= kDrainSize) Drain(buffer_);
    }
    // "0x%X,": upper-case hexadecimal, no leading zeros, a comma after it.
    // Inline and table-driven: it runs once per pixel of a text export.
    void AppendHexValue(std::uint32_t value) {
        std::array<char, kMaxHexValueLength> text;
        const std::size_t start = FormatHexValue(value, text);
        Append(std::string_view(text.data() + start, text.size() - start));
    }
    // "%d"
    void AppendDecimal(std::int64_t value);
    void PutByte(std::uint8_t value) { Put(static_cast<char>(value)); }
    void PutWord16(std::uint16_t value);  // little-endian
    void PutBytes(const std::uint8_t* data, std::size_t size);

    // Everything written so far that has not been drained.
    const std::string& Buffered() const { return buffer_; }

    // "0x" + at most 8 digits + ",".
    static constexpr std::size_t kMaxHexValueLength = 11;
    // Writes "0x%X," right-aligned into `text`; returns where it starts.
    static std::size_t FormatHexValue(std::uint32_t value,
                                      std::array<char, kMaxHexValueLength>& text) {
        std::size_t start = text.size();
        text[--start] = ',';
        while (value >= 0x100) {
            start -= 2;
            std::memcpy(&text[start], &kHexPairs[(value & 0xFF) * 2], 2);
            value >>= 8;
        }
        if (value >= 0x10) {
            start -= 2;
            std::memcpy(&text[start], &kHexPairs[value * 2], 2);
        } else {
            text[--start] = kHexPairs[value * 2 + 1];
        }
        text[--start] = 'x';
        text[--start] = '0';
        return start;
    }

  protected:
    // A few hundred KiB per write keeps system calls rare without holding much.
    static constexpr std::size_t kDrainSize = 256 * 1024;
    // Takes the buffered bytes away; a file in memory keeps them.
    virtual void Drain(std::string& buffer) { (void)buffer; }
    std::string& BufferForDrain() { return buffer_; }

  private:
    // Two upper-case hexadecimal digits for every byte value, "000102...FF".
    static constexpr std::array<char, 512> kHexPairs = [] {
        constexpr char digits[] = "0123456789ABCDEF";
        std::array<char, 512> pairs{};
        for (std::size_t i = 0; i < 256; ++i) {
            pairs[i * 2] = digits[i >> 4];
            pairs[i * 2 + 1] = digits[i & 0xF];
        }
        return pairs;
    }();

    std::string fileName_;
    std::string buffer_;
};

}  // namespace kestrin
