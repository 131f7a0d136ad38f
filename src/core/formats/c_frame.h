// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/output_file.h"
#include "core/plan/export_settings.h"

namespace kestrin {

enum class CElement { U8, U16, U32 };
enum class CArrayRole { Data, Palette, Map };

// "_data", "_pal" or "_map": what follows the name in an array's identifier.
std::string_view ArraySuffix(CArrayRole role);
std::int64_t ElementBytes(CElement element);

// One array of a C source pair, as its frame declares and opens it.
struct CArray {
    CArrayRole role = CArrayRole::Data;
    CElement element = CElement::U8;
    std::int64_t length = 0;
    // A compressed stream packed into words, rather than the values themselves.
    bool packedStream = false;
    // The stem of the array's identifier when it is not the pair's name: a
    // shared set's maps are named after their pictures.
    std::string owner = {};
};

// A sprite sheet's frames, for the header's macros.
struct SpriteFrames {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t count = 0;
    // Tiles a frame.
    std::int64_t tiles = 0;
};

// A picture whose size macros a pair defines.
struct CPicture {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// What the frame of one pair needs to know: the arrays in the order their
// definitions follow one another in the source.
struct CPair {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool background = false;
    // (width / 8) x (height / 8).
    std::int64_t tileCount = 0;
    std::vector<CArray> arrays;
    std::optional<SpriteFrames> frames = {};
    // A shared set: the size macros of each picture, in place of the pair's own.
    std::vector<CPicture> pictures = {};
};

// The four macros of a sprite sheet's frames, for identifier stem `stem`.
std::string FrameDefines(const std::string& stem, const SpriteFrames& frames);

// The identifier stem of `array` in `pair`.
inline const std::string& OwnerOf(const CPair& pair, const CArray& array) {
    return array.owner.empty() ? pair.name : array.owner;
}

// The text around the writers' values: file openings, declarations, array
// openings and closings, and the comments inside the arrays. The writers
// write the values the same way under every frame.
class CFrame {
  public:
    virtual ~CFrame() = default;

    // The opening lines of each file, before the first array.
    virtual void BeginSource(OutputFile& source, const CPair& pair) const = 0;
    virtual void BeginHeader(OutputFile& header, const CPair& pair) const = 0;
    // The header's closing lines, after the last array.
    virtual void EndHeader(OutputFile& header, const CPair& pair) const = 0;

    // Whether this array is defined in the header rather than the source.
    virtual bool DefinedInHeader(const CArray& array) const = 0;
    virtual void OpenArray(OutputFile& file, const std::string& name,
                           const CArray& array) const = 0;
    virtual void CloseArray(OutputFile& file, const CArray& array) const = 0;

    // A comment line inside an array: CommentStart, the text, CommentEnd, a
    // line break.
    virtual std::string_view CommentStart() const = 0;
    virtual std::string_view CommentEnd() const = 0;
};

const CFrame& ClassicCFrame();
const CFrame& ModernCFrame();

inline const CFrame& FrameFor(CStyle style) {
    return style == CStyle::Modern ? ModernCFrame() : ClassicCFrame();
}

}  // namespace kestrin
