// Writes the benchmark pictures large8.bmp and large24.bmp into a folder, for
// scripts/bench.sh to hand to kestrin-cli and ImageMagick.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "large_picture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kestrin_bench_pictures FOLDER\n";
        return 2;
    }
    for (const int bitsPerPixel : {8, 24}) {
        const std::filesystem::path path =
            std::filesystem::path(argv[1]) / ("large" + std::to_string(bitsPerPixel) + ".bmp");
        const std::vector<std::uint8_t> bytes = kestrin::bench::LargePictureBytes(bitsPerPixel);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::cerr << "cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
