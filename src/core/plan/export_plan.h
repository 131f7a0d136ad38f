// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/compress/compression.h"
#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/plan/value_source.h"

namespace kestrin {

class TileSet;

// How the files of an export are framed: each form is one Frame
// (formats/frame.h).
enum class OutputForm { Binary, ClassicC, ModernC, Assembly };

// Whether the picture becomes a bitmap of colour words or tiles, a palette and
// (for a background) a map.
enum class PictureLayout { Bitmap, Tiles };

// What an array is to the target project; its identifier's suffix in C.
enum class ArrayRole { Data, Palette, Map };

// What the numbers of an array are, before any compression.
enum class ArrayValues { DirectColor, Tiles, Palette, Map };

// One array of an export. `element` and `length` are the array's as framed:
// a compressed array is the stream's words (u32), whatever it unpacks to.
struct PlannedArray {
    ArrayRole role = ArrayRole::Data;
    ElementType element = ElementType::U8;
    std::int64_t length = 0;
    ArrayValues values = ArrayValues::DirectColor;
    CompressionMethod compression = CompressionMethod::None;
    // A sprite palette's word 0: the transparent colour's slot, not a source entry.
    bool transparentSlot = false;
    // Yields exactly `length` values of `element`.
    std::shared_ptr<const ValueSource> source;
    // The stem of the array's identifier and file when it is not the plan's
    // name: a shared set's maps are named after their pictures.
    std::string owner = {};
};

// A sprite sheet's frames, for a header's macros.
struct SpriteFrames {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t count = 0;
    // Tiles a frame.
    std::int64_t tiles = 0;
};

// A picture whose size macros a header defines.
struct PlannedPicture {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One output file, with the arrays it defines in their order (indices into
// ExportPlan::arrays).
struct PlannedFile {
    std::string name;
    std::vector<std::size_t> arrays;
};

// Everything an export writes, decided before any file is made. Its sources
// read the picture it was planned from, which must outlive it.
struct ExportPlan {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ImageKind imageKind = ImageKind::Background;
    OutputForm form = OutputForm::Binary;
    PictureLayout layout = PictureLayout::Bitmap;
    // In the order of their definitions.
    std::vector<PlannedArray> arrays;
    // In the order they are created.
    std::vector<PlannedFile> files;
    // Of a tiled layout.
    std::shared_ptr<const TileSet> tileSet;
    // Of a sprite sheet cut into frames.
    std::optional<SpriteFrames> frames = {};
    // A shared set: the pictures whose size macros stand in place of the
    // plan's own.
    std::vector<PlannedPicture> pictures = {};

    // The array of this role, or null.
    const PlannedArray* Find(ArrayRole role) const;
    // The stem of `array`'s identifier and file name.
    const std::string& OwnerOf(const PlannedArray& array) const {
        return array.owner.empty() ? name : array.owner;
    }
    // The pictures whose sizes the header defines: the set's, or the plan's own.
    std::vector<PlannedPicture> SizedPictures() const;
};

// The plan of exporting `image` with `settings`, whose output kind names a
// form. `image` must pass ConversionRefusal, which the export checks once,
// and `settings` the validation (validate.h). Throws Error with the user's
// text when the picture's values do not fit the options or a stream cannot
// describe its data's size.
ExportPlan PlanExport(const SourceImage& image, const ExportSettings& settings);

// The plan of one tile set and one palette for several indexed pictures of one
// palette (MergePalettes), or with --quantize for pictures of any depth
// quantised together, under `name`, with a map for each background named
// after its picture. The pictures must outlive the plan.
ExportPlan PlanSharedExport(std::span<const SourceImage> images, const std::string& name,
                            const ExportSettings& settings);

}  // namespace kestrin
