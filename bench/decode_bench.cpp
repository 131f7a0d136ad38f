// In-process timings of the load and export steps on 4096 x 4096 pictures.
// The whole-process comparisons with ImageMagick and dd are in scripts/bench.sh.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "core/export_command.h"
#include "core/export_target.h"
#include "input/bmp_decoder.h"
#include "input/info_panel.h"
#include "large_picture.h"

namespace kestrin::bench {
namespace {

void DecodeLargePicture(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = LargePictureBytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DecodeResult result = DecodeBmp(bytes);
        if (!result.picture) throw std::runtime_error(result.error->reason);
        benchmark::DoNotOptimize(result.picture->pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(DecodeLargePicture)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// The export of a decoded picture into memory: the writers without the disk.
void ExportLargePicture(benchmark::State& state) {
    const int bitsPerPixel = static_cast<int>(state.range(0));
    const OutputKind outputKind = state.range(1) == 0 ? OutputKind::CSource : OutputKind::Binary;
    DecodeResult decoded = DecodeBmp(LargePictureBytes(bitsPerPixel));
    if (!decoded.picture) throw std::runtime_error(decoded.error->reason);
    SourceImage image;
    image.name = "large";
    image.width = decoded.picture->width;
    image.height = decoded.picture->height;
    image.bytesPerRow = decoded.picture->bytesPerRow;
    image.bitsPerPixel = decoded.picture->bitsPerPixel;
    if (image.IsIndexed()) {
        image.paletteCount = decoded.picture->paletteCount;
        image.palette = decoded.picture->palette;
    }
    image.pixels = std::move(decoded.picture->pixels);
    ExportSettings settings;
    settings.outputKind = outputKind;
    settings.imageKind = GuessImageKind(image.width);
    settings.depth15Indicated = Depth15IndicatedFor(image.bitsPerPixel);

    for (auto _ : state) {
        MemoryTarget target;
        const ExportResult result = RunExport(image, "large", settings, target);
        if (!result.written) throw std::runtime_error(result.message);
        benchmark::DoNotOptimize(target.FileNames().data());
    }
}
BENCHMARK(ExportLargePicture)
    ->ArgNames({"bpp", "binary"})
    ->Args({8, 0})
    ->Args({24, 0})
    ->Args({24, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrin::bench

BENCHMARK_MAIN();
