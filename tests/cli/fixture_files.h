/*
 * Supplies tests with pictures built in memory, helpers to store and read whole files, and a
 * folder that cleans up after itself. A test fills in a BmpPicture, BuildBmp asks its pixel
 * function for each position and returns the finished bytes, and WriteBytes puts them on disk,
 * usually inside a ScratchFolder. File failures are thrown as exceptions, so a broken fixture
 * stops the test at once.
 */
#pragma once

// Writes small BMP files for tests: a 40-byte information header, an optional
// colour table, rows padded to four bytes, bottom row first unless asked.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrin::fixtures {

struct BmpPicture {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;
    // Blue, green, red, reserved per entry. Fewer than 2^bitsPerPixel entries
    // are announced in biClrUsed.
    std::vector<std::uint8_t> palette;
    // The pixel at (x, y), y = 0 the top row: an index up to 8 bits, the word
    // as stored at 16 bits, 0x00RRGGBB at 24 and 32 bits.
    std::function<std::uint32_t(int x, int y)> pixel;
    // Stored as a negative height in the header; the height field itself stays positive.
    bool topDown = false;
};

// Lowest byte first: the value 40 with size 4 becomes 28 00 00 00 in hexadecimal. The size must
// not exceed 4, since shifting a 32-bit value by 32 or more is undefined.
inline void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::vector<std::uint8_t> BuildBmp(const BmpPicture& picture) {
    const int bpp = picture.bitsPerPixel;
    // Rounds the bits of a row up to whole 32-bit words. Three pixels at 24 bits are 72 bits, (72
    // + 31) / 32 gives 3 words, hence 12 bytes with 3 of padding.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(bpp) + 31) / 32 * 4;
    const std::size_t pixelOffset = 14 + 40 + picture.palette.size();
    const std::size_t fileSize = pixelOffset + rowBytes * static_cast<std::size_t>(picture.height);
    const std::size_t entries = picture.palette.size() / 4;
    // A zero colour count in the header stands for a full table, so only a shorter one is
    // announced by number.
    const bool fullTable = bpp <= 8 && entries == (std::size_t{1} << bpp);

    std::vector<std::uint8_t> bytes;
    bytes.reserve(fileSize);
    bytes.push_back('B');
    bytes.push_back('M');
    PutLittleEndian(bytes, static_cast<std::uint32_t>(fileSize), 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(pixelOffset), 4);
    PutLittleEndian(bytes, 40, 4);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(picture.width), 4);
    PutLittleEndian(
        bytes, static_cast<std::uint32_t>(picture.topDown ? -picture.height : picture.height), 4);
    PutLittleEndian(bytes, 1, 2);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(bpp), 2);
    PutLittleEndian(bytes, 0, 4);  // BI_RGB
    PutLittleEndian(
        bytes, static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(picture.height)), 4);
    PutLittleEndian(bytes, 2835, 4);
    PutLittleEndian(bytes, 2835, 4);
    PutLittleEndian(bytes, fullTable ? 0 : static_cast<std::uint32_t>(entries), 4);
    PutLittleEndian(bytes, 0, 4);
    bytes.insert(bytes.end(), picture.palette.begin(), picture.palette.end());

    for (int row = 0; row < picture.height; ++row) {
        // The pixel function always counts from the top, so for bottom-up files the first stored
        // row asks for y = height - 1.
        const int y = picture.topDown ? row : picture.height - 1 - row;
        // Starting from zeros fills the padding, and at 32 bits also the fourth byte of each
        // pixel, which is not written below.
        std::vector<std::uint8_t> line(rowBytes, 0);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t value = picture.pixel(x, y);
            const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp);
            if (bpp < 8) {
                // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0. The value must fit in the pixel's bits, or it would spill into its
                // neighbour.
                const int shift = 8 - bpp - static_cast<int>(bit % 8);
                line[bit / 8] = static_cast<std::uint8_t>(line[bit / 8] | (value << shift));
            } else if (bpp == 8) {
                line[bit / 8] = static_cast<std::uint8_t>(value);
            } else if (bpp == 16) {
                line[bit / 8] = static_cast<std::uint8_t>(value);
                line[bit / 8 + 1] = static_cast<std::uint8_t>(value >> 8);
            } else {
                line[bit / 8] = static_cast<std::uint8_t>(value);
                line[bit / 8 + 1] = static_cast<std::uint8_t>(value >> 8);
                line[bit / 8 + 2] = static_cast<std::uint8_t>(value >> 16);
            }
        }
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    return bytes;
}

// A palette of `count` distinct colours.
inline std::vector<std::uint8_t> RampPalette(int count) {
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < count; ++i) {
        palette.push_back(static_cast<std::uint8_t>(i * 7));
        // This byte alone tells the entries apart for counts up to 256, whatever the other two
        // wrap round to.
        palette.push_back(static_cast<std::uint8_t>(255 - i));
        palette.push_back(static_cast<std::uint8_t>(i * 3 + 1));
        palette.push_back(0);
    }
    return palette;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write test file " + path.string());
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read test file " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder under the system's temporary folder, removed with its files.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrin-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable string, and the path
        // is taken only afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The error code form reports failures without throwing, which matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace kestrin::fixtures
