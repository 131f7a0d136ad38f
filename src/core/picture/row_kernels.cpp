// SPDX-License-Identifier: MIT
#include "core/picture/row_kernels.h"

#include "core/picture/pixel_format.h"
#include "core/picture/rgb_row.h"

namespace kestrin {

namespace {

// The transparent colour as 0x00RRGGBB, or a number no pixel has.
std::uint32_t KeyOf(TransparentColor transparent) {
    // PackRgb24 leaves the top byte zero, so 0xFFFFFFFF can never equal a packed colour. Black
    // gives key 0, which is a real key and distinct from having none.
    return transparent.IsNone() ? 0xFFFFFFFFu
                                : PackRgb24(transparent.red, transparent.green, transparent.blue);
}

// One pixel's value from 32-bit channels, with no branch, so that loops of it
// become vector loops.
template <DirectValue kValue>
[[gnu::always_inline]] inline std::uint32_t ValueOf(std::uint32_t red, std::uint32_t green,
                                                    std::uint32_t blue, std::uint32_t key) {
    // The channels must already lie in 0 to 255, since nothing here masks off higher bits that
    // would spill into the neighbouring field. The branches on kValue are settled at compile time
    // and cost nothing per pixel.
    if constexpr (kValue == DirectValue::Rgb565) {
        return (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3;
    } else if constexpr (kValue == DirectValue::Rgb24) {
        return red << 16 | green << 8 | blue;
    } else {
        // Red 255, green 128, blue 0 give 31 | 16 << 5 | 0 = 0x021F, or 0x821F once the opaque bit
        // is added.
        const std::uint32_t word = red >> 3 | (green >> 3) << 5 | (blue >> 3) << 10;
        if constexpr (kValue == DirectValue::Bgr555) return word;
        // The key is compared with the full 8-bit channels, so a colour that merely shrinks to the
        // same 15-bit word stays opaque. A match gives 0, while opaque black gives 0x8000.
        return (red << 16 | green << 8 | blue) == key ? 0u : word | kBgr555Opaque;
    }
}

// Blue, green, red (and an unused byte at 32 bits) a pixel.
template <DirectValue kValue, std::size_t kBytes>
[[gnu::always_inline]] inline void ConvertBgrRow(const std::uint8_t* __restrict row,
                                                 std::size_t width, std::uint32_t key,
                                                 std::uint32_t* __restrict out) {
    // The fixed stride of kBytes lets the compiler vectorise the loop. The __restrict pointers
    // promise that out does not overlap row; a caller that breaks this gets undefined behaviour.
    for (std::size_t x = 0; x < width; ++x) {
        out[x] = ValueOf<kValue>(row[kBytes * x + 2], row[kBytes * x + 1], row[kBytes * x], key);
    }
}

template <std::size_t kBytes>
[[gnu::always_inline]] inline void ConvertBgr(const std::uint8_t* row, std::size_t width,
                                              DirectValue value, std::uint32_t key,
                                              std::uint32_t* out) {
    // The output form is chosen once per row, which keeps the switch out of the pixel loop.
    switch (value) {
        case DirectValue::Rgb565:
            return ConvertBgrRow<DirectValue::Rgb565, kBytes>(row, width, key, out);
        case DirectValue::Bgr555:
            return ConvertBgrRow<DirectValue::Bgr555, kBytes>(row, width, key, out);
        case DirectValue::Bgr555a:
            return ConvertBgrRow<DirectValue::Bgr555a, kBytes>(row, width, key, out);
        case DirectValue::Rgb24:
            return ConvertBgrRow<DirectValue::Rgb24, kBytes>(row, width, key, out);
    }
}

// The same loops compiled for AVX2, whose byte shuffles gather the channels
// of eight pixels at once.
[[gnu::target("avx2")]] void ConvertBgrAvx2(const std::uint8_t* row, std::size_t bytesPerPixel,
                                            std::size_t width, DirectValue value, std::uint32_t key,
                                            std::uint32_t* out) {
    // The always_inline helpers are compiled into this function and so take on its AVX2 target; as
    // ordinary calls they would keep the baseline instructions. Any pixel size other than 3 is
    // treated as 4.
    if (bytesPerPixel == 3) {
        ConvertBgr<3>(row, width, value, key, out);
    } else {
        ConvertBgr<4>(row, width, value, key, out);
    }
}

void ConvertBgrPlain(const std::uint8_t* row, std::size_t bytesPerPixel, std::size_t width,
                     DirectValue value, std::uint32_t key, std::uint32_t* out) {
    // The same choice as in ConvertBgrAvx2, but the inlined loops keep the build's ordinary
    // instruction set.
    if (bytesPerPixel == 3) {
        ConvertBgr<3>(row, width, value, key, out);
    } else {
        ConvertBgr<4>(row, width, value, key, out);
    }
}

// Pixel by pixel, for the depths and masks that need ChannelReader.
template <DirectValue kValue>
void ConvertByChannels(const std::uint8_t* row, std::uint16_t bitsPerPixel,
                       const ChannelMasks& masks, std::size_t width, std::uint32_t key,
                       std::uint32_t* out) {
    // The visitor captures out by reference and advances it, which relies on ReadRgbRow visiting
    // the pixels from left to right.
    ReadRgbRow(row, bitsPerPixel, masks, width,
               [&](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
                   *out++ = ValueOf<kValue>(red, green, blue, key);
               });
}

// The processor is asked once, when this constant is initialised, and not for each row.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

}  // namespace

// Ask this before passing Avx2 to ConvertRgbRow, which obeys that choice without testing the
// processor; running unsupported instructions would end the program.
bool RunsRowLoops(RowLoops loops) {
    return loops != RowLoops::Avx2 || kHasAvx2;
}

void ConvertRgbRow(const std::uint8_t* row, std::uint16_t bitsPerPixel, const ChannelMasks& masks,
                   std::size_t width, DirectValue value, TransparentColor transparent,
                   std::uint32_t* out, RowLoops loops) {
    const std::uint32_t key = KeyOf(transparent);
    // A 32-bit picture whose masks swap red and blue, for example, fails this test and goes
    // through its masks, as 16-bit ones always do.
    const bool bgrBytes = bitsPerPixel == 24 || (bitsPerPixel == 32 && masks == DefaultMasks(32));
    if (!bgrBytes) {
        // Each case returns, so these pixels do not reach the byte loops below, which ignore the
        // masks.
        switch (value) {
            case DirectValue::Rgb565:
                return ConvertByChannels<DirectValue::Rgb565>(row, bitsPerPixel, masks, width, key,
                                                              out);
            case DirectValue::Bgr555:
                return ConvertByChannels<DirectValue::Bgr555>(row, bitsPerPixel, masks, width, key,
                                                              out);
            case DirectValue::Bgr555a:
                return ConvertByChannels<DirectValue::Bgr555a>(row, bitsPerPixel, masks, width, key,
                                                               out);
            case DirectValue::Rgb24:
                return ConvertByChannels<DirectValue::Rgb24>(row, bitsPerPixel, masks, width, key,
                                                             out);
        }
    }
    const std::size_t bytesPerPixel = bitsPerPixel / 8u;
    // Best falls back to the plain loops when AVX2 is absent. Both paths share the same templates
    // and integer arithmetic, so they give equal values.
    if (loops == RowLoops::Avx2 || (loops == RowLoops::Best && kHasAvx2)) {
        ConvertBgrAvx2(row, bytesPerPixel, width, value, key, out);
    } else {
        ConvertBgrPlain(row, bytesPerPixel, width, value, key, out);
    }
}

}  // namespace kestrin
