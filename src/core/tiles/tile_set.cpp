// SPDX-License-Identifier: MIT
#include "core/tiles/tile_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "core/picture/pixel_format.h"
#include "core/support/error.h"
#include "core/support/parallel_for.h"
#include "core/support/text_format.h"
#include "core/tiles/console_map.h"

namespace kestrin {

namespace {

// Two pixels a byte, the left one in the low nibble.
void PackTile4(const std::uint8_t* values, std::uint8_t* out) {
    for (std::size_t i = 0; i < kTilePixels; i += 2) {
        *out++ = static_cast<std::uint8_t>(values[i] | values[i + 1] << 4);
    }
}

// A tile as eight row words: a byte swap mirrors a row, reversing the words
// turns the tile upside down.
struct TileRows {
    std::array<std::uint64_t, kTileSide> rows;

    static TileRows Of(const std::uint8_t* values) {
        TileRows tile;
        std::memcpy(tile.rows.data(), values, kTilePixels);
        return tile;
    }
    TileRows Mirrored(bool horizontal, bool vertical) const {
        TileRows mirrored;
        for (std::size_t row = 0; row < kTileSide; ++row) {
            const std::uint64_t word = rows[vertical ? kTileSide - 1 - row : row];
            mirrored.rows[row] = horizontal ? __builtin_bswap64(word) : word;
        }
        return mirrored;
    }
    std::uint64_t Hash() const {
        std::uint64_t hash = 0x9E3779B97F4A7C15u;
        for (const std::uint64_t word : rows) {
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
            hash ^= hash >> 32;
        }
        return hash;
    }
};

// Numbers of stored tile forms by content, open addressing: linear in the
// picture however many tiles repeat. Grows at half full.
class TileIndex {
  public:
    explicit TileIndex(std::size_t expected)
        : slots_(std::bit_ceil(std::max<std::size_t>(expected * 2, 64)), kEmpty) {}

    // The form equal to `tile`, whose hash is `hash`, among `forms` (64 bytes
    // each), or kEmpty.
    std::uint32_t Find(const TileRows& tile, std::uint64_t hash,
                       const std::vector<std::uint8_t>& forms) const {
        for (std::size_t slot = Start(hash);; slot = (slot + 1) & (slots_.size() - 1)) {
            const std::uint32_t number = slots_[slot];
            if (number == kEmpty) return kEmpty;
            if (std::memcmp(forms.data() + std::size_t{number} * kTilePixels, tile.rows.data(),
                            kTilePixels) == 0) {
                return number;
            }
        }
    }
    std::uint32_t Find(const TileRows& tile, const std::vector<std::uint8_t>& forms) const {
        return Find(tile, tile.Hash(), forms);
    }
    void Insert(const TileRows& tile, std::uint32_t number,
                const std::vector<std::uint8_t>& forms) {
        if (++count_ * 2 > slots_.size()) Grow(forms);
        Place(tile.Hash(), number);
    }

    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

  private:
    std::size_t Start(std::uint64_t hash) const {
        return static_cast<std::size_t>(hash) & (slots_.size() - 1);
    }
    void Place(std::uint64_t hash, std::uint32_t number) {
        std::size_t slot = Start(hash);
        while (slots_[slot] != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
        slots_[slot] = number;
    }
    void Grow(const std::vector<std::uint8_t>& forms) {
        std::vector<std::uint32_t> old(slots_.size() * 2, kEmpty);
        old.swap(slots_);
        for (const std::uint32_t number : old) {
            if (number != kEmpty) {
                Place(TileRows::Of(forms.data() + std::size_t{number} * kTilePixels).Hash(),
                      number);
            }
        }
    }

    std::vector<std::uint32_t> slots_;
    std::size_t count_ = 0;
};

// The first pixel, in reading order, whose written value needs more than 4 bits.
void CheckFitsFourBits(const SourceImage& image, ImageKind imageKind,
                       const std::array<std::uint8_t, 256>& values) {
    std::array<std::uint8_t, kTileSide> indices;
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.Row(static_cast<std::size_t>(y));
        for (std::int32_t x = 0; x < image.width; x += static_cast<std::int32_t>(kTileSide)) {
            // Tile columns start on a byte boundary: x is a multiple of 8.
            UnpackIndices(row + static_cast<std::size_t>(x) * image.bitsPerPixel / 8,
                          image.bitsPerPixel, kTileSide, indices.data());
            for (std::size_t column = 0; column < kTileSide; ++column) {
                const std::uint8_t value = values[indices[column]];
                if (value <= 15) continue;
                const std::string at = Decimal(x + static_cast<std::int32_t>(column));
                if (imageKind == ImageKind::Background) {
                    throw Error(
                        ErrorKind::OptionMisfit,
                        FormatText(
                            "(%d, %d) 픽셀의 값이 %d입니다. 4비트 타일에는 0부터 15까지의 값만 "
                            "들어갑니다.",
                            {at, Decimal(y), Decimal(value)}));
                }
                // A sprite's index is not the value written: say why it grew.
                throw Error(
                    ErrorKind::OptionMisfit,
                    FormatText(
                        "(%d, %d) 픽셀의 색은 팔레트 %d번입니다. 스프라이트는 0번을 투명색에 "
                        "내주어 모든 번호가 하나씩 올라가므로 %d번은 %d번이 되어 4비트 타일에 "
                        "들어가지 않습니다. 4비트 스프라이트에는 팔레트 0번부터 14번까지만 쓸 수 "
                        "있습니다.",
                        {at, Decimal(y), Decimal(indices[column]), Decimal(indices[column]),
                         Decimal(value)}));
            }
        }
    }
}

}  // namespace

std::array<std::uint8_t, 256> TileValues(const SourceImage& image, ImageKind imageKind) {
    std::array<std::uint8_t, 256> values{};
    for (std::size_t index = 0; index < values.size(); ++index) {
        const auto p = static_cast<std::uint8_t>(index);
        if (imageKind == ImageKind::Background) {
            values[index] = p;
            continue;
        }
        const auto shifted = static_cast<std::uint8_t>(p == 255 ? 254 : p + 1);
        const auto& palette = *image.palette;
        const bool hasEntry = index < static_cast<std::size_t>(image.paletteCount);
        const bool transparent = !image.transparent.IsNone() && hasEntry &&
                                 palette[index * 4 + 2] == image.transparent.red &&
                                 palette[index * 4 + 1] == image.transparent.green &&
                                 palette[index * 4] == image.transparent.blue;
        values[index] = transparent ? 0 : shifted;
    }
    return values;
}

void TileSet::AddPart(const SourceImage& image, const std::array<std::uint8_t, 256>& values) {
    const auto tilesPerRow = static_cast<std::size_t>(image.width) / kTileSide;
    Part part{&image,     values,
              true,       tilesPerRow,
              mapLength_, tilesPerRow * (static_cast<std::size_t>(image.height) / kTileSide)};
    for (std::size_t index = 0; index < values.size(); ++index) {
        part.identityValues = part.identityValues && values[index] == index;
    }
    mapLength_ += part.tileCount;
    tileCount_ = mapLength_;
    parts_.push_back(part);
}

void TileSet::AddFrameOrder(std::size_t firstTile, std::size_t tilesAcross, std::size_t tilesDown,
                            FrameSize frame) {
    for (const std::uint32_t tile : FrameTileOrder(tilesAcross, tilesDown, frame)) {
        order_.push_back(static_cast<std::uint32_t>(firstTile + tile));
    }
}

TileSet TileSet::Held(TileDepth depth, std::vector<std::uint8_t> tiles,
                      const std::vector<HeldCell>& cells, std::size_t tilesAcross,
                      const ExportSettings& settings) {
    TileSet set(depth);
    set.tiles_ = std::move(tiles);
    set.tileCount_ = set.tiles_.size() / kTilePixels;
    set.mapLength_ = cells.size();
    if (settings.tiles.frame) {
        set.AddFrameOrder(0, tilesAcross, cells.size() / tilesAcross, *settings.tiles.frame);
    }
    // Without de-duplication each stored tile shows as it is.
    std::vector<std::uint32_t> shown(set.tileCount_);
    for (std::size_t tile = 0; tile < shown.size(); ++tile) {
        shown[tile] = static_cast<std::uint32_t>(tile);
    }
    if (settings.tiles.dedup != TileDedup::None) {
        shown = set.Deduplicate(settings.tiles.dedup == TileDedup::Flips, settings.tiles.blankTile);
    }
    // Before the entries are made: past it a tile number would reach the
    // mirror bits.
    CheckTileNumbers(set.tileCount_, settings);
    set.map_.reserve(cells.size());
    for (const HeldCell& cell : cells) {
        // A mirror of a mirror is the tile as it was: the bits cancel.
        set.map_.push_back(shown[cell.tile] ^ cell.bits);
    }
    return set;
}

TileSet TileSet::Build(const SourceImage& image, const ExportSettings& settings) {
    const SourceImage* const images[] = {&image};
    return Build(images, settings);
}

TileSet TileSet::Build(std::span<const SourceImage* const> images, const ExportSettings& settings) {
    TileSet set(settings.tiles.depth);
    for (const SourceImage* image : images) {
        const std::array<std::uint8_t, 256> values = TileValues(*image, settings.imageKind);
        set.AddPart(*image, values);
        if (set.depth_ == TileDepth::Bits4) CheckFitsFourBits(*image, settings.imageKind, values);
        if (settings.tiles.frame) {
            const Part& part = set.parts_.back();
            set.AddFrameOrder(part.firstTile, part.tilesPerRow,
                              static_cast<std::size_t>(image->height) / kTileSide,
                              *settings.tiles.frame);
        }
    }
    if (settings.tiles.dedup != TileDedup::None) {
        set.map_ =
            set.Deduplicate(settings.tiles.dedup == TileDedup::Flips, settings.tiles.blankTile);
    }
    CheckTileNumbers(set.tileCount_, settings);
    return set;
}

void TileSet::PictureTileValues(std::size_t pictureTile, std::uint8_t* out) const {
    const Part* part = parts_.data();
    while (pictureTile - part->firstTile >=
           part->tilesPerRow * static_cast<std::size_t>(part->image->height / 8)) {
        ++part;
    }
    const std::size_t tile = pictureTile - part->firstTile;
    const std::uint16_t bitsPerPixel = part->image->bitsPerPixel;
    const std::size_t top = tile / part->tilesPerRow * kTileSide;
    const std::size_t left = tile % part->tilesPerRow * kTileSide * bitsPerPixel / 8;
    for (std::size_t row = 0; row < kTileSide; ++row, out += kTileSide) {
        const std::uint8_t* source = part->image->Row(top + row) + left;
        // A copy of constant size at 8 bits: this runs once per tile row.
        if (bitsPerPixel == 8) {
            std::memcpy(out, source, kTileSide);
        } else {
            UnpackIndices(source, bitsPerPixel, kTileSide, out);
        }
        if (part->identityValues) continue;
        for (std::size_t column = 0; column < kTileSide; ++column)
            out[column] = part->values[out[column]];
    }
}

void TileSet::TileBytes(std::size_t tile, std::uint8_t* out) const {
    std::array<std::uint8_t, kTilePixels> values;
    std::uint8_t* const target = depth_ == TileDepth::Bits4 ? values.data() : out;
    const std::size_t source = order_.empty() ? tile : order_[tile];
    if (map_.empty()) {
        PictureTileValues(source, target);
    } else {
        std::memcpy(target, tiles_.data() + source * kTilePixels, kTilePixels);
    }
    if (depth_ == TileDepth::Bits4) PackTile4(values.data(), out);
}

std::vector<std::uint32_t> TileSet::Deduplicate(bool mirrors, bool blankTile) {
    // Each stored tile enters the index in every form the mode allows, so a
    // picture tile needs one look-up, whatever its orientation. The forms are
    // entered in this order and a form already present keeps its first
    // entry: a match as it stands wins over a mirrored one. The first use of a
    // tile is stored as it is.
    static constexpr struct {
        bool horizontal;
        bool vertical;
        std::uint32_t flags;
    } kForms[] = {{false, false, 0},
                  {true, false, kMapFlipHorizontal},
                  {false, true, kMapFlipVertical},
                  {true, true, kMapFlipHorizontal | kMapFlipVertical}};
    const std::size_t formCount = mirrors ? 4 : 1;

    // The tiles to hold once: a held set's stored tiles, or the picture's.
    const std::size_t sourceCount = tileCount_;
    const std::vector<std::uint8_t> held = std::move(tiles_);
    tiles_.clear();
    std::vector<std::uint32_t> entries(sourceCount);
    TileIndex index(std::min<std::size_t>(sourceCount, 4096) * formCount);
    // The stored forms' contents and map entries.
    std::vector<std::uint8_t> forms;
    std::vector<std::uint32_t> formEntries;
    // Reading the picture's tiles, whose rows lie a row of pixels apart, is
    // what takes the time. So the tiles are first copied out in map order,
    // with their hashes, on several threads; the look-ups, which depend on
    // the tiles before them, then stream through the copy on this thread.
    std::unique_ptr<std::uint8_t[]> pictureTiles;
    if (held.empty()) pictureTiles.reset(new std::uint8_t[sourceCount * kTilePixels]);
    const std::uint8_t* const sources = held.empty() ? pictureTiles.get() : held.data();
    std::vector<std::uint64_t> hashes(sourceCount);
    constexpr std::size_t kTilesPerPiece = 4096;
    const std::size_t pieces = (sourceCount + kTilesPerPiece - 1) / kTilesPerPiece;
    ParallelFor(pieces, LoopThreads(pieces), [&](std::size_t piece, unsigned /*thread*/) {
        const std::size_t first = piece * kTilesPerPiece;
        const std::size_t last = std::min(sourceCount, first + kTilesPerPiece);
        TileRows tile;
        for (std::size_t source = first; source < last; ++source) {
            if (held.empty()) {
                PictureTileValues(source, reinterpret_cast<std::uint8_t*>(tile.rows.data()));
                std::memcpy(&pictureTiles[source * kTilePixels], tile.rows.data(), kTilePixels);
            } else {
                tile = TileRows::Of(&held[source * kTilePixels]);
            }
            hashes[source] = tile.Hash();
        }
    });
    // Stores a tile as it is, and enters each of its forms not yet known.
    const auto store = [&](const std::uint8_t* values, const TileRows& tile) {
        const auto number = static_cast<std::uint32_t>(tiles_.size() / kTilePixels);
        tiles_.insert(tiles_.end(), values, values + kTilePixels);
        for (std::size_t form = 0; form < formCount; ++form) {
            const TileRows mirrored = tile.Mirrored(kForms[form].horizontal, kForms[form].vertical);
            if (form > 0 && index.Find(mirrored, forms) != TileIndex::kEmpty) continue;
            const auto formNumber = static_cast<std::uint32_t>(formEntries.size());
            forms.insert(forms.end(), reinterpret_cast<const std::uint8_t*>(mirrored.rows.data()),
                         reinterpret_cast<const std::uint8_t*>(mirrored.rows.data()) + kTilePixels);
            formEntries.push_back(number | kForms[form].flags);
            index.Insert(mirrored, formNumber, forms);
        }
        return number;
    };
    if (blankTile) {
        // Tile 0, so that a map cleared to zeros shows nothing; every blank
        // tile of the picture finds it below.
        const std::array<std::uint8_t, kTilePixels> blank{};
        store(blank.data(), TileRows::Of(blank.data()));
    }
    for (std::size_t source = 0; source < sourceCount; ++source) {
        const std::uint8_t* const values = sources + source * kTilePixels;
        const TileRows tile = TileRows::Of(values);
        const std::uint32_t found = index.Find(tile, hashes[source], forms);
        entries[source] = found != TileIndex::kEmpty ? formEntries[found] : store(values, tile);
    }
    tileCount_ = tiles_.size() / kTilePixels;
    if (mirrors && tileCount_ > kMaxMirroredTiles) {
        throw Error(ErrorKind::OptionMisfit,
                    FormatText("같은 타일을 합쳐도 타일이 %d개입니다. 뒤집기를 쓰는 타일 맵에는 "
                               "타일 번호가 10비트라 "
                               "1024개까지만 들어갑니다.",
                               {Decimal(static_cast<long long>(tileCount_))}));
    }
    return entries;
}

}  // namespace kestrin
