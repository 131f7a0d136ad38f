// SPDX-License-Identifier: MIT
// Writes the benchmark pictures into a folder, for scripts/bench.sh to hand to
// kestrin-cli and ImageMagick: large8.bmp and large24.bmp, and the codec
// benchmark's codec-noise.bmp and codec-runs.bmp.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "codec_pictures.h"
#include "large_picture.h"

namespace {

bool WritePicture(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (out.flush()) return true;
    std::cerr << "cannot write " << path << '\n';
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kestrin_bench_pictures FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    for (const int bitsPerPixel : {8, 24}) {
        if (!WritePicture(folder / ("large" + std::to_string(bitsPerPixel) + ".bmp"),
                          kestrin::bench::LargePictureBytes(bitsPerPixel))) {
            return 1;
        }
    }
    using kestrin::bench::CodecContent;
    if (!WritePicture(folder / "codec-noise.bmp",
                      kestrin::bench::CodecPictureBytes(CodecContent::Noise)) ||
        !WritePicture(folder / "codec-runs.bmp",
                      kestrin::bench::CodecPictureBytes(CodecContent::LongRuns))) {
        return 1;
    }
    return 0;
}
