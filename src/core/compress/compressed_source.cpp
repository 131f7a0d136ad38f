// SPDX-License-Identifier: MIT
#include "core/compress/compressed_source.h"

#include <cstring>
#include <vector>

#include "core/compress/stream_header.h"
#include "core/support/error.h"
#include "core/support/text_format.h"

namespace kestrin {

namespace {

// Holds a finished stream and presents it as 32-bit words, one to an item, so a position passed to
// Values or Bytes counts words, not bytes. The stream is compressed once, before construction, and
// only read afterwards.
class StreamWords : public ValueSource {
  public:
    explicit StreamWords(std::vector<std::uint8_t> stream) : stream_(std::move(stream)) {}

    ElementType Element() const override { return ElementType::U32; }
    // Streams are padded to whole words.
    std::size_t ItemCount() const override { return stream_.size() / 4; }
    std::size_t ValuesPerItem() const override { return 1; }

    // The range excludes `last`. Values gives each word in the machine's own byte order, while
    // Bytes copies the stream as it lies: items 2 to 5 are bytes 8 to 19.
    void Values(std::size_t first, std::size_t last, std::uint32_t* out) const override {
        for (std::size_t word = first; word < last; ++word) {
            std::uint32_t value = 0;
            std::memcpy(&value, stream_.data() + word * 4, 4);
            *out++ = value;
        }
    }
    void Bytes(std::size_t first, std::size_t last, std::uint8_t* out) const override {
        std::memcpy(out, stream_.data() + first * 4, (last - first) * 4);
    }

  private:
    std::vector<std::uint8_t> stream_;
};

}  // namespace

std::shared_ptr<const ValueSource> CompressedSource(CompressionMethod method,
                                                    const ValueSource& values,
                                                    const std::string& fileName) {
    // The size in memory, not the number of values: 100 values of two bytes make 200.
    const std::size_t size = values.Length() * ElementBytes(values.Element());
    if (size > kLargestStreamInput) {
        throw Error(
            ErrorKind::Unsupported,
            FormatText(
                "%s에 들어갈 데이터가 %d바이트입니다. 압축 스트림에는 %d바이트까지만 들어갑니다.",
                {fileName, Decimal(static_cast<long long>(size)),
                 Decimal(static_cast<long long>(kLargestStreamInput))}));
    }
    std::vector<std::uint8_t> bytes(size);
    // Bytes counts in items, so the whole range ends at ItemCount, although the buffer was sized
    // from Length.
    values.Bytes(0, values.ItemCount(), bytes.data());
    return std::make_shared<StreamWords>(Compress(method, bytes));
}

}  // namespace kestrin
