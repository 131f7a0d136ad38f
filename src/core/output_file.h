#pragma once

#include <cstdint>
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
    void Append(std::string_view text);
    // "0x%X,": upper-case hexadecimal, no leading zeros, a comma after it.
    void AppendHexValue(std::uint32_t value);
    // "%d"
    void AppendDecimal(std::int64_t value);
    void PutByte(std::uint8_t value) { Put(static_cast<char>(value)); }
    void PutWord16(std::uint16_t value);  // little-endian
    void PutBytes(const std::uint8_t* data, std::size_t size);

    // Everything written so far that has not been drained.
    const std::string& Buffered() const { return buffer_; }

protected:
    static constexpr std::size_t kDrainSize = 1 << 16;
    // Takes the buffered bytes away; a file in memory keeps them.
    virtual void Drain(std::string& buffer) { (void)buffer; }
    std::string& BufferForDrain() { return buffer_; }

private:
    std::string fileName_;
    std::string buffer_;
};

}  // namespace kestrin
