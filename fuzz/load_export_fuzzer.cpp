// SPDX-License-Identifier: MIT
// Any bytes through the load, as "Bmp Load" takes a file, and every picture
// that comes out on through the export into memory, under each output form.
// Sanitizer reports, uncaught exceptions and broken promises of the results
// all end the run as findings.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/files/export_target.h"
#include "core/picture/image_kind_guess.h"
#include "core/picture/picture_check.h"
#include "core/picture/source_image.h"
#include "core/plan/export_command.h"
#include "core/plan/export_plan.h"
#include "core/plan/export_settings.h"
#include "core/plan/validate.h"
#include "core/preview/export_preview.h"
#include "input/bmp_decoder.h"
#include "input/picture_decoder.h"
#include "input/picture_loader.h"
#include "input/preview_image.h"

namespace {

// Larger pictures only repeat the tile and row walks of smaller ones, and their
// text would take the export past the fuzzer's memory limit.
constexpr std::int64_t kMaxExportPixels = std::int64_t{1} << 16;
constexpr const char* kName = "fuzz";

void Require(bool promise) {
    if (!promise) std::abort();
}

// The input as a file the loader can open by name, without touching the disk.
class MemoryFile {
  public:
    MemoryFile(const std::uint8_t* data, std::size_t size)
        : descriptor_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
        Require(descriptor_ >= 0);
        std::size_t written = 0;
        while (written < size) {
            const ssize_t got = ::write(descriptor_, data + written, size - written);
            Require(got > 0);
            written += static_cast<std::size_t>(got);
        }
    }
    ~MemoryFile() { ::close(descriptor_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string Path() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

  private:
    int descriptor_;
};

bool Created(const kestrin::MemoryTarget& target, const std::string& fileName) {
    const std::vector<std::string>& names = target.FileNames();
    return std::find(names.begin(), names.end(), fileName) != names.end();
}

// The files an export of this picture and form must leave, and nothing else:
// those of its plan, whose arrays each hold what their sources yield.
std::vector<std::string> ExpectedFiles(const kestrin::SourceImage& image,
                                       const kestrin::ExportSettings& settings) {
    const kestrin::ExportPlan plan = kestrin::PlanExport(image, settings);
    Require(plan.layout ==
            (image.IsIndexed() ? kestrin::PictureLayout::Tiles : kestrin::PictureLayout::Bitmap));
    for (const kestrin::PlannedArray& array : plan.arrays) {
        Require(array.length > 0);
        Require(static_cast<std::size_t>(array.length) == array.source->Length());
        Require(array.element == array.source->Element());
    }
    std::vector<std::string> names;
    for (const kestrin::PlannedFile& file : plan.files) names.push_back(file.name);
    if (settings.output.preview) names.push_back(kestrin::PreviewFileName(kName));
    return names;
}

// `mayRefuse`: the console options refuse pictures the plain forms take
// (values past 4 bits, too many mirrored tiles, data past a stream's size).
void CheckExport(kestrin::SourceImage& image, const kestrin::ExportSettings& settings,
                 bool mayRefuse = false) {
    // RunExport takes settings that passed the validation, as the command line's do.
    Require(!kestrin::SettingsMisfit(settings, kestrin::KindSource::Given, std::nullopt));
    Require(!kestrin::PictureMisfit(image, kName, settings, kestrin::KindSource::Given));
    const std::optional<kestrin::Error> refusal = kestrin::ConversionRefusal(image);
    kestrin::MemoryTarget target;
    const kestrin::ExportResult result = kestrin::RunExport(image, kName, settings, target);
    Require(!result.message.empty());
    Require(result.written == target.Committed());
    Require(result.written != result.failure.has_value());
    // A picture in memory that the check lets through has nothing left to fail on.
    if (refusal || !mayRefuse) Require(result.written == !refusal);
    if (!result.written) {
        if (refusal) Require(result.message == refusal->what());
        return;
    }
    const std::vector<std::string> expected = ExpectedFiles(image, settings);
    Require(target.FileNames().size() == expected.size());
    for (const std::string& fileName : expected) {
        Require(Created(target, fileName));
        Require(!target.Contents(fileName).empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kestrin::DecodeResult result = kestrin::DecodePicture(std::span(data, size));
    Require(result.picture.has_value() != result.error.has_value());
    if (result.error) Require(*result.error->what() != '\0');

    // Read by its rows from the first bytes, as the loader reads a large BMP:
    // the same picture or the same refusal.
    if (kestrin::DetectPictureFormat(std::span(data, size)) == kestrin::PictureFormat::Bmp) {
        const std::optional<kestrin::DecodeResult> rows = kestrin::DecodeBmpRows(
            std::span(data, std::min<std::size_t>(size, kestrin::kBmpHeadBytes)), size,
            [&](std::uint64_t offset, std::uint8_t* out, std::size_t count) {
                const std::size_t got =
                    offset >= size ? 0 : std::min<std::size_t>(count, size - offset);
                std::copy_n(data + offset, got, out);
                return got;
            });
        if (rows) {
            Require(rows->picture.has_value() == result.picture.has_value());
            if (rows->picture) {
                Require(rows->picture->pixels == result.picture->pixels);
                Require(rows->picture->palette == result.picture->palette);
                Require(rows->picture->masks == result.picture->masks);
            } else {
                Require(std::string(rows->error->what()) == result.error->what());
            }
        }
    }

    // The loader decodes the file's own buffer in place: it must agree with
    // the decode of the bytes above, in outcome and in every pixel.
    const MemoryFile file(data, size);
    kestrin::SourceImage image;
    try {
        image = kestrin::LoadPicture(file.Path(), kestrin::LoadFormats::BmpOrPng);
    } catch (const kestrin::Error& failure) {
        Require(result.error.has_value() && failure.Kind() == result.error->Kind());
        return 0;
    }
    Require(result.picture.has_value());
    const kestrin::PreviewImage preview = kestrin::MakePreview(image);

    const kestrin::SourceImage& picture = *result.picture;
    Require(image.width == picture.width && image.height == picture.height);
    Require(image.bytesPerRow == picture.bytesPerRow);
    Require(image.bitsPerPixel == picture.bitsPerPixel);
    Require(image.pixels == picture.pixels);
    Require(image.masks == picture.masks);
    if (image.IsIndexed()) Require(image.palette == picture.palette);
    const auto pixelCount = static_cast<std::size_t>(kestrin::PixelCount(image));
    Require(preview.rgba.size() == pixelCount * 4);

    if (kestrin::PixelCount(image) > kMaxExportPixels) return 0;
    // The first pixel's colour as the transparent one, so that sprites often
    // have one; it is none when that pixel is black.
    image.transparent = {preview.rgba[0], preview.rgba[1], preview.rgba[2]};
    for (const kestrin::OutputKind outputKind :
         {kestrin::OutputKind::CSource, kestrin::OutputKind::Binary,
          kestrin::OutputKind::Assembly}) {
        for (const kestrin::ImageKind imageKind :
             {kestrin::ImageKind::Sprite, kestrin::ImageKind::Background}) {
            for (const bool trueColor : {false, true}) {
                kestrin::ExportSettings settings;
                settings.outputKind = outputKind;
                settings.imageKind = imageKind;
                settings.trueColor = trueColor;
                settings.depth15Indicated = kestrin::Depth15IndicatedFor(image.bitsPerPixel);
                CheckExport(image, settings);
            }
        }
    }
    // The console options, each once, in every output form, with the
    // preview rebuilt from what they write.
    for (const kestrin::OutputKind outputKind :
         {kestrin::OutputKind::CSource, kestrin::OutputKind::Binary,
          kestrin::OutputKind::Assembly}) {
        kestrin::ExportSettings settings;
        settings.outputKind = outputKind;
        settings.output.preview = true;
        settings.output.cStyle = kestrin::CStyle::Modern;
        settings.color.format = kestrin::ColorFormat::Bgr555a;
        CheckExport(image, settings);
        if (!image.IsIndexed()) {
            settings.output.compression = kestrin::CompressionMethod::Lz77;
            CheckExport(image, settings, true);
            continue;
        }
        settings.tiles.depth = kestrin::TileDepth::Bits4;
        settings.tiles.dedup = kestrin::TileDedup::Flips;
        CheckExport(image, settings, true);
        settings.tiles.depth = kestrin::TileDepth::Bits8;
        settings.tiles.dedup = kestrin::TileDedup::Exact;
        for (const kestrin::CompressionMethod method :
             {kestrin::CompressionMethod::Lz77, kestrin::CompressionMethod::Rle,
              kestrin::CompressionMethod::Huffman8, kestrin::CompressionMethod::Huffman4}) {
            settings.output.compression = method;
            CheckExport(image, settings, true);
        }
    }
    return 0;
}
