// SPDX-License-Identifier: MIT
// In-process timings of the steps of one conversion of a 4096 x 4096 picture:
// reading the file, decoding it (BMP and PNG), the whole load step, and the
// export to disk.
// The whole-process comparisons with ImageMagick and dd are in scripts/bench.sh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "bmp_fixtures.h"
#include "core/files/export_target.h"
#include "core/picture/image_kind_guess.h"
#include "core/plan/export_command.h"
#include "input/bmp_decoder.h"
#include "input/picture_loader.h"
#include "input/png_decoder.h"
#include "large_picture.h"

namespace kestrin::bench {
namespace {

// The pictures as files in a temporary folder, written once per run; the
// exports write into the same folder.
class PictureFolder {
  public:
    PictureFolder() {
        for (const int bitsPerPixel : {8, 24}) {
            fixtures::WriteBytes(PicturePath(bitsPerPixel), LargePictureBytes(bitsPerPixel));
        }
    }

    const std::filesystem::path& Path() const { return folder_.Path(); }
    std::string PicturePath(int bitsPerPixel) const {
        return (folder_ / ("large" + std::to_string(bitsPerPixel) + ".bmp")).string();
    }

  private:
    fixtures::ScratchFolder folder_;
};

const PictureFolder& Pictures() {
    static const PictureFolder folder;
    return folder;
}

SourceImage LoadedPicture(int bitsPerPixel) {
    return LoadPicture(Pictures().PicturePath(bitsPerPixel), LoadFormats::BmpOnly);
}

void DecodeLargePicture(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = LargePictureBytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DecodeResult result = DecodeBmp(bytes);
        if (!result.picture) throw std::runtime_error(result.error->what());
        benchmark::DoNotOptimize(result.picture->pixels->data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(DecodeLargePicture)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// The 24-bit picture as a PNG that a real encoder wrote: scripts/bench.sh
// makes it with ImageMagick and names it in KESTRIN_BENCH_PNG.
void DecodeLargePng(benchmark::State& state) {
    const char* path = std::getenv("KESTRIN_BENCH_PNG");
    if (path == nullptr) {
        state.SkipWithError("KESTRIN_BENCH_PNG names no PNG file (scripts/bench.sh sets it)");
        return;
    }
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    for (auto _ : state) {
        DecodeResult result = DecodePng(bytes);
        if (!result.picture) throw std::runtime_error(result.error->what());
        benchmark::DoNotOptimize(result.picture->pixels->data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(DecodeLargePng)->Unit(benchmark::kMillisecond);

void ReadLargePictureFile(benchmark::State& state) {
    const std::string path = Pictures().PicturePath(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(ReadLargePictureFile)->Arg(24)->Unit(benchmark::kMillisecond);

// The load step as the command line runs it: read, decode, fill the picture.
void LoadLargePicture(benchmark::State& state) {
    const int bitsPerPixel = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const SourceImage image = LoadedPicture(bitsPerPixel);
        benchmark::DoNotOptimize(image.pixels->data());
    }
}
BENCHMARK(LoadLargePicture)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// The export step as the command line runs it, into files on disk.
void ExportLargePicture(benchmark::State& state) {
    SourceImage image = LoadedPicture(static_cast<int>(state.range(0)));
    ExportSettings settings;
    settings.outputKind = state.range(1) == 0 ? OutputKind::CSource : OutputKind::Binary;
    settings.imageKind = GuessImageKind(image.width);
    settings.depth15Indicated = Depth15IndicatedFor(image.bitsPerPixel);
    for (auto _ : state) {
        FolderTarget target(Pictures().Path());
        const ExportResult result = RunExport(image, "out", settings, target);
        if (!result.written) throw std::runtime_error(result.message);
    }
}
BENCHMARK(ExportLargePicture)
    ->ArgNames({"bpp", "binary"})
    ->Args({8, 0})
    ->Args({24, 0})
    ->Args({24, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kestrin::bench

BENCHMARK_MAIN();
