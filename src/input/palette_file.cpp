// SPDX-License-Identifier: MIT
#include "input/palette_file.h"

#include "core/picture/pixel_format.h"
#include "core/support/error.h"
#include "core/support/text_format.h"
#include "input/picture_decoder.h"
#include "input/picture_loader.h"

namespace kestrin {

// Turns the file at `path` into 16-bit colour words by one of two routes, chosen from its first
// bytes. A BMP or PNG signature sends it through LoadPicture, and its palette entries are packed
// as `format` asks; anything else is taken as raw words, where `format` plays no part. Both routes
// keep the file's order, and an empty file gives an empty list.
std::vector<std::uint16_t> ReadPaletteWords(const std::string& path, ColorFormat format) {
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    std::vector<std::uint16_t> words;
    if (DetectPictureFormat(bytes) != PictureFormat::Unknown) {
        // Loaded as a FILE is, for the same refusals in the same words.
        const SourceImage picture = LoadPicture(path, LoadFormats::BmpOrPng);
        if (!picture.IsIndexed()) {
            throw Error(ErrorKind::OptionMisfit,
                        FormatText("--palette-from needs an indexed picture or a .pal file, and "
                                   "'%s' is a picture of %d bits per pixel",
                                   {OneLine(path), Decimal(picture.bitsPerPixel)}));
        }
        // Entries of blue, green, red and a reserved byte.
        const std::vector<std::uint8_t>& entries = *picture.palette;
        for (std::size_t e = 0; e < static_cast<std::size_t>(picture.paletteCount); ++e) {
            // Entry 3 starts at byte 12, so its red is byte 14, passed first to the packers.
            const std::uint8_t* bgr = &entries[e * 4];
            words.push_back(format == ColorFormat::Rgb565 ? PackRgb565(bgr[2], bgr[1], bgr[0])
                                                          : PackBgr555(bgr[2], bgr[1], bgr[0]));
        }
        return words;
    }
    // An even size keeps bytes[i + 1] below within the buffer.
    if (bytes.size() % 2 != 0) {
        throw Error(ErrorKind::OptionMisfit,
                    FormatText("--palette-from needs a .pal file of 16-bit words, and '%s' holds "
                               "%d bytes",
                               {OneLine(path), Decimal(static_cast<long long>(bytes.size()))}));
    }
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // Low byte first: 0x1F, 0x7C become 0x7C1F.
        words.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    return words;
}

}  // namespace kestrin
