// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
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
    // "%d"
    void AppendDecimal(std::int64_t value);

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

    std::string fileName_;
    // Holds used_ bytes of output; the rest is room already made. Buffered()
    // trims it, so it is mutable.
    mutable std::string buffer_;
    std::size_t used_ = 0;
    std::size_t drainAt_ = kDrainSize;
};

}  // namespace kestrin
