// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/compress/compression.h"
#include "core/files/export_target.h"
#include "core/formats/c_frame.h"
#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

// The export's files with the data and the map compressed (the palette stays
// raw: it is copied to palette memory as it is). Each stream unpacks to
// exactly the bytes the uncompressed export holds: the binary files, or the C
// arrays' bytes in memory. In C the streams become arrays of 32-bit words, so
// that they are word-aligned on every compiler, as the BIOS routines need.
// `tileSet` is the indexed picture's, or null. Throws Error, naming the file,
// when a stream cannot describe its data's size. `image` must pass
// ConversionRefusal, which the export checks once.
void WriteCompressedExport(const SourceImage& image, const ExportSettings& settings,
                           const TileSet* tileSet, ExportTarget& target);

// The bytes a file's contents hold.
std::span<const std::uint8_t> BytesOf(std::string_view contents);

// The stream of `bytes`, which go into `fileName`: refused with the file's
// name before any work when its header cannot hold their size.
std::vector<std::uint8_t> StreamFor(CompressionMethod method, std::string_view bytes,
                                    const std::string& fileName);
// A stream as the 32-bit words of a C array, eight a line.
void WriteStreamWords(OutputFile& file, const std::vector<std::uint8_t>& stream);
CArray StreamArray(CArrayRole role, const std::vector<std::uint8_t>& stream);
// As one block: a file on disk writes it out as it stands, without growing
// its buffer to the whole file.
void WriteFile(ExportTarget& target, const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace kestrin
