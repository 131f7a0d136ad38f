// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrin {

// The type byte that opens each compressed stream.
inline constexpr std::uint8_t kLz77StreamType = 0x10;
inline constexpr std::uint8_t kRleStreamType = 0x30;
inline constexpr std::uint8_t kHuffman8StreamType = 0x28;
inline constexpr std::uint8_t kHuffman4StreamType = 0x24;

// The header's 24-bit size field holds at most this many bytes of data.
inline constexpr std::size_t kLargestStreamInput = 0xFFFFFF;

// A stream's first four bytes: the little-endian word type | size << 8.
// Throws Error, naming the size, when `size` does not fit the header.
std::vector<std::uint8_t> StartStream(std::uint8_t type, std::size_t size);

// Zero bytes up to the next multiple of 4, as the BIOS reads whole words.
void PadStream(std::vector<std::uint8_t>& stream);

// The size of the data that `stream`, of type `expectedType`, unpacks to, as
// its header says. Throws Error: Truncated for fewer than four bytes,
// Malformed for another type.
std::size_t ReadStreamHeader(std::span<const std::uint8_t> stream, std::uint8_t expectedType);

// The bytes of a stream after its header, read in order by a decoder, and the
// data they unpack to. Everything past the unpacked size is left unread, as
// the BIOS leaves it: the padding, or anything else.
class StreamReader {
  public:
    // Reads the header of `stream`, of type `type`, as ReadStreamHeader does.
    StreamReader(std::span<const std::uint8_t> stream, std::uint8_t type)
        : stream_(stream), size_(ReadStreamHeader(stream, type)) {
        data_.reserve(size_);
    }

    // The next byte; throws Error (Truncated) past the end of the stream.
    std::uint8_t Byte() {
        if (at_ == stream_.size()) Ended();
        return stream_[at_++];
    }
    std::size_t At() const { return at_; }
    // Moves to byte `at` of the stream, which may be its end.
    void Seek(std::size_t at);
    std::span<const std::uint8_t> Stream() const { return stream_; }

    std::vector<std::uint8_t>& Data() { return data_; }
    bool Done() const { return data_.size() == size_; }
    std::size_t Left() const { return size_ - data_.size(); }
    // Throws Error (Malformed) unless `count` more bytes fit the unpacked size.
    void ExpectRoom(std::size_t count) const;

    [[noreturn]] void Ended() const;

  private:
    std::span<const std::uint8_t> stream_;
    std::size_t at_ = 4;
    std::size_t size_;
    std::vector<std::uint8_t> data_;
};

}  // namespace kestrin
