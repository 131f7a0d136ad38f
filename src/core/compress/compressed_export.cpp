// SPDX-License-Identifier: MIT
#include "core/compress/compressed_export.h"

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/compress/stream_header.h"
#include "core/formats/c_frame.h"
#include "core/formats/c_source_writer.h"
#include "core/formats/direct_color_writer.h"
#include "core/formats/image_data_writer.h"
#include "core/formats/palette_writer.h"
#include "core/support/error.h"
#include "core/support/text_format.h"

namespace kestrin {

namespace {

// Words of a compressed stream on one line of the C source.
constexpr int kWordsPerLine = 8;

// Reinterprets the same memory without copying, so the span is valid only as long as `contents`
// is.
std::span<const std::uint8_t> BytesOf(std::string_view contents) {
    return {reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()};
}

// The uncompressed export in binary form, file by file: views of the files
// that `memory` holds, so that the data is not copied again.
struct RawFiles {
    // Owns the bytes that the three views below point into, so it has to live as long as they are
    // read. `palette` and `map` stay empty when no such file was made.
    MemoryTarget memory;
    std::string_view data;
    std::string_view palette;
    std::string_view map;
};

// Runs the ordinary writer into memory. The copied settings are forced to binary and uncompressed,
// so even a C export starts from the plain bytes that its streams have to unpack to.
void RawExport(const SourceImage& image, const ExportSettings& settings, const TileSet* tileSet,
               RawFiles& files) {
    ExportSettings binary = settings;
    binary.outputKind = OutputKind::Binary;
    binary.output.compression = CompressionMethod::None;
    OutputFile& data = files.memory.Create(image.name + ".bin");
    WriteImageData(image, binary, tileSet, data, nullptr, false, files.memory);
    // Taken after the write, so that the view covers all the data.
    files.data = data.Buffered();
    for (const std::string& name : files.memory.FileNames()) {
        if (name == image.name + ".pal") files.palette = files.memory.Contents(name);
        if (name == image.name + ".map") files.map = files.memory.Contents(name);
    }
}

// A 0x00RRGGBB array holds each pixel as a little-endian word, where the
// binary form has red, green and blue bytes.
std::string TrueColorWords(std::string_view triples) {
    std::string words;
    words.reserve(triples.size() / 3 * 4);
    // Red 0x12, green 0x34, blue 0x56 become the bytes 56 34 12 00, which a little-endian machine
    // reads as 0x00123456. Three bytes grow to four, hence the reserve above. An incomplete triple
    // at the end would be left out.
    for (std::size_t at = 0; at + 2 < triples.size(); at += 3) {
        words += triples[at + 2];
        words += triples[at + 1];
        words += triples[at];
        words += '\0';
    }
    return words;
}

// The stream of the bytes for `fileName`, refused with the file's name before
// any work when its header cannot hold their size.
std::vector<std::uint8_t> StreamFor(CompressionMethod method, std::string_view bytes,
                                    const std::string& fileName) {
    // Data of exactly the largest size still passes.
    if (bytes.size() > kLargestStreamInput) {
        throw Error(
            ErrorKind::Unsupported,
            FormatText(
                "%s에 들어갈 데이터가 %d바이트입니다. 압축 스트림에는 %d바이트까지만 들어갑니다.",
                {fileName, Decimal(static_cast<long long>(bytes.size())),
                 Decimal(static_cast<long long>(kLargestStreamInput))}));
    }
    return Compress(method, BytesOf(bytes));
}

void WriteStreamWords(OutputFile& file, const std::vector<std::uint8_t>& stream) {
    // Streams are padded to whole words.
    for (std::size_t word = 0; word * 4 < stream.size(); ++word) {
        std::uint32_t value = 0;
        // Copied rather than read through a cast pointer, since a byte buffer promises no
        // alignment for a 32-bit read. Each step takes four bytes, so the stream's size has to be
        // a multiple of four.
        std::memcpy(&value, stream.data() + word * 4, 4);
        file.AppendHexValue(value);
        // Ten words give a line of eight and a line of two, the latter without a line break of its
        // own.
        if ((word + 1) % kWordsPerLine == 0) file.Put('\n');
    }
}

CArray StreamArray(CArrayRole role, const std::vector<std::uint8_t>& stream) {
    // The length is counted in words: a stream of 36 bytes is declared with 9 elements.
    return {role, CElement::U32, static_cast<std::int64_t>(stream.size() / 4), true};
}

void WriteCompressedPair(const SourceImage& image, const ExportSettings& settings,
                         const RawFiles& raw, ExportTarget& target) {
    const bool hasMap = image.IsIndexed() && settings.imageKind == ImageKind::Background;
    // Declared outside the branch because `dataBytes` may become a view of it and is read after
    // the branch ends.
    std::string words;
    std::string_view dataBytes = raw.data;
    if (settings.trueColor && !image.IsIndexed()) {
        words = TrueColorWords(raw.data);
        dataBytes = words;
    }
    const std::string sourceName = image.name + ".c";
    // Both streams are made before any file is created, so data too large for a stream is refused
    // while the target is still untouched. The binary palette isn't used here: WritePalette writes
    // the C form from the picture.
    const std::vector<std::uint8_t> dataStream =
        StreamFor(settings.output.compression, dataBytes, sourceName);
    std::vector<std::uint8_t> mapStream;
    if (hasMap) mapStream = StreamFor(settings.output.compression, raw.map, sourceName);

    CPair pair = PairHeading(image, settings);
    // The order matters: data first, the palette next, the map last. The code below finds the data
    // with front() and the map with back(), so a new array has to go between them.
    pair.arrays.push_back(StreamArray(CArrayRole::Data, dataStream));
    if (image.IsIndexed()) {
        pair.arrays.push_back(
            {CArrayRole::Palette, CElement::U16, PaletteWordCount(image, settings), false});
    }
    if (hasMap) pair.arrays.push_back(StreamArray(CArrayRole::Map, mapStream));

    const CFrame& frame = FrameFor(settings.output.cStyle);
    OutputFile& source = target.Create(sourceName);
    OutputFile& header = target.Create(image.name + ".h");
    frame.BeginSource(source, pair);
    frame.BeginHeader(header, pair);
    frame.OpenArray(source, image.name, pair.arrays.front());
    WriteStreamWords(source, dataStream);
    frame.CloseArray(source, pair.arrays.front());
    if (image.IsIndexed()) WritePalette(image, settings, true, &source, target);
    // back() is the map only under this condition. Otherwise it is the palette, or the data
    // itself.
    if (hasMap) {
        frame.OpenArray(source, image.name, pair.arrays.back());
        WriteStreamWords(source, mapStream);
        frame.CloseArray(source, pair.arrays.back());
    }
    frame.EndHeader(header, pair);
}

// As one block: a file on disk writes it out as it stands, without growing
// its buffer to the whole file.
void WriteFile(ExportTarget& target, const std::string& name, std::span<const std::uint8_t> bytes) {
    target.Create(name).AppendBlock({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace

void WriteCompressedExport(const SourceImage& image, const ExportSettings& settings,
                           const TileSet* tileSet, ExportTarget& target) {
    // Owns the uncompressed files for the whole call. Both output kinds read their views, so it is
    // filled before the choice between them.
    RawFiles raw;
    RawExport(image, settings, tileSet, raw);
    if (settings.outputKind == OutputKind::CSource) {
        WriteCompressedPair(image, settings, raw, target);
        return;
    }
    // The files in the order the uncompressed export creates them.
    const std::string dataName = image.name + ".bin";
    WriteFile(target, dataName, StreamFor(settings.output.compression, raw.data, dataName));
    // A direct-colour picture has neither palette nor map, so its data file is the whole export.
    if (!image.IsIndexed()) return;
    WriteFile(target, image.name + ".pal", BytesOf(raw.palette));
    if (settings.imageKind == ImageKind::Background) {
        const std::string mapName = image.name + ".map";
        WriteFile(target, mapName, StreamFor(settings.output.compression, raw.map, mapName));
    }
}

}  // namespace kestrin
