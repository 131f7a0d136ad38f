// SPDX-License-Identifier: MIT
#include "core/tiles/shared_palette.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/picture/pixel_format.h"
#include "core/support/error.h"
#include "core/support/text_format.h"

namespace kestrin {

namespace {

// Remaps several indexed pictures onto one 256-entry palette, working in two phases. The first
// unpacks every picture's indices, seeds the slots from the first picture and builds one index
// table per further picture, changing nothing in the pictures. The second runs only once the slot
// count fits the tile depth, and rewrites each picture through its table. An Error therefore
// leaves all the pictures as they came. Afterwards they compare as equal, so a second call returns
// at once.
constexpr std::size_t kEntries = 256;

// Compares whole palettes, so a difference in an entry that no pixel uses still leads to a merge.
bool SamePalette(const SourceImage& a, const SourceImage& b) {
    return a.bitsPerPixel == b.bitsPerPixel && a.paletteCount == b.paletteCount &&
           *a.palette == *b.palette;
}

// Blue, green and red of an entry, as one number.
std::uint32_t ColourOf(const SourceImage& image, std::size_t index) {
    // The entry's fourth byte is left out, so entries differing only there count as one colour.
    // Bytes 0x10, 0x20, 0x30 give 0x302010.
    const std::uint8_t* entry = image.palette->data() + index * 4;
    return entry[0] | static_cast<std::uint32_t>(entry[1]) << 8 |
           static_cast<std::uint32_t>(entry[2]) << 16;
}

// The picture's indices, one byte a pixel, row by row.
std::vector<std::uint8_t> Indices(const SourceImage& image) {
    const auto width = static_cast<std::size_t>(image.width);
    std::vector<std::uint8_t> indices(width * static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        UnpackIndices(image.Row(y), image.bitsPerPixel, width, indices.data() + y * width);
    }
    return indices;
}

// Marks the indices that pixels really use; palette entries nobody draws with need no slot.
std::array<bool, kEntries> UsedIndices(const std::vector<std::uint8_t>& indices) {
    std::array<bool, kEntries> used{};
    for (const std::uint8_t index : indices) used[index] = true;
    return used;
}

}  // namespace

void MergePalettes(std::vector<SourceImage>& images, const ExportSettings& settings) {
    if (images.empty()) return;
    bool same = true;
    for (const SourceImage& image : images) same = same && SamePalette(image, images.front());
    if (same) return;

    const bool sprite = settings.imageKind == ImageKind::Sprite;
    // A sprite's indices move up by one past its transparent word, and its
    // index 255 has no value of its own.
    const std::size_t capacity =
        (settings.tiles.depth == TileDepth::Bits4 ? 16 : kEntries) - (sprite ? 1 : 0);

    std::vector<std::vector<std::uint8_t>> indices;
    for (const SourceImage& image : images) indices.push_back(Indices(image));

    // The merged palette starts as the first picture's, so that its indices
    // stand; the slots its pixels do not use are free for the others' colours.
    const SourceImage& first = images.front();
    // Entries past the first picture's palette stay 0, which reads as black, so a black from
    // another picture can match one of them.
    std::array<std::uint32_t, kEntries> colours{};
    for (std::size_t index = 0; index < static_cast<std::size_t>(first.paletteCount); ++index) {
        colours[index] = ColourOf(first, index);
    }
    std::array<bool, kEntries> taken = UsedIndices(indices.front());
    // Counts slots, not colours: two used indices of the first picture with the same colour count
    // as two, because its indices are not renumbered.
    std::size_t needed = 0;
    for (const bool t : taken) needed += t ? 1 : 0;
    std::vector<std::array<std::uint8_t, kEntries>> remaps(images.size());
    for (std::size_t index = 0; index < kEntries; ++index) {
        remaps[0][index] = static_cast<std::uint8_t>(index);
    }
    // Colours with no slot left, each counted once.
    std::vector<std::uint32_t> left;
    for (std::size_t picture = 1; picture < images.size(); ++picture) {
        const std::array<bool, kEntries> used = UsedIndices(indices[picture]);
        for (std::size_t index = 0; index < kEntries; ++index) {
            if (!used[index]) continue;
            const std::uint32_t colour = ColourOf(images[picture], index);
            // A slot in use of this colour, then a free one that holds it
            // already, then the first free one.
            std::size_t slot = kEntries;
            // Searches all 256 slots, since the first picture may use indices at or above the
            // capacity. The free-slot searches below stop at the capacity, so a new colour never
            // lands beyond it.
            for (std::size_t s = 0; s < kEntries && slot == kEntries; ++s) {
                if (taken[s] && colours[s] == colour) slot = s;
            }
            for (std::size_t s = 0; s < capacity && slot == kEntries; ++s) {
                if (!taken[s] && colours[s] == colour) slot = s;
            }
            for (std::size_t s = 0; s < capacity && slot == kEntries; ++s) {
                if (!taken[s]) slot = s;
            }
            if (slot == kEntries) {
                // Getting here means every slot below the capacity is taken, so the total must
                // exceed it and the throw below follows. The index left without a remap is thus
                // never used to write a pixel.
                if (std::find(left.begin(), left.end(), colour) == left.end())
                    left.push_back(colour);
                continue;
            }
            // A colour shared with an earlier picture reuses its slot and adds nothing to the
            // count.
            if (!taken[slot]) ++needed;
            taken[slot] = true;
            colours[slot] = colour;
            remaps[picture][index] = static_cast<std::uint8_t>(slot);
        }
    }
    needed += left.size();
    if (needed > capacity) {
        throw Error(ErrorKind::OptionMisfit,
                    FormatText("the pictures' palettes together need %d colours, but %d-bit %s "
                               "tiles take at most %d",
                               {Decimal(static_cast<long long>(needed)),
                                Decimal(settings.tiles.depth == TileDepth::Bits4 ? 4 : 8),
                                sprite ? "sprite" : "background",
                                Decimal(static_cast<long long>(capacity))}));
    }

    // The fourth byte of each entry stays 0.
    std::vector<std::uint8_t> palette(kEntries * 4, 0);
    for (std::size_t index = 0; index < kEntries; ++index) {
        palette[index * 4] = static_cast<std::uint8_t>(colours[index]);
        palette[index * 4 + 1] = static_cast<std::uint8_t>(colours[index] >> 8);
        palette[index * 4 + 2] = static_cast<std::uint8_t>(colours[index] >> 16);
    }
    for (std::size_t picture = 0; picture < images.size(); ++picture) {
        SourceImage& image = images[picture];
        const auto width = static_cast<std::size_t>(image.width);
        const auto bytesPerRow = static_cast<std::size_t>(BytesPerRowFor(image.width, 8));
        std::vector<std::uint8_t> pixels(bytesPerRow * static_cast<std::size_t>(image.height), 0);
        for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                // The unpacked indices lie width apart and the new rows bytesPerRow apart, so each
                // side needs its own row offset; bytes past the width stay 0.
                pixels[y * bytesPerRow + x] = remaps[picture][indices[picture][y * width + x]];
            }
        }
        image.bitsPerPixel = 8;
        image.bytesPerRow = static_cast<std::int32_t>(bytesPerRow);
        image.paletteCount = static_cast<std::int32_t>(kEntries);
        image.palette = palette;
        image.pixels = std::move(pixels);
        // The earlier mapped rows hold indices from before the remap, which do not belong with the
        // new palette and row size.
        image.mappedRows.reset();
    }
}

}  // namespace kestrin
