// SPDX-License-Identifier: MIT
#include "input/picture_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <new>
#include <utility>

#include "core/files/file_error.h"
#include "core/support/error.h"
#include "core/support/parallel_for.h"
#include "input/bmp_decoder.h"
#include "input/decode_result.h"
#include "input/huge_pages.h"
#include "input/picture_decoder.h"

namespace kestrin {

namespace {

// Closes the descriptor on every way out of ReadFileBytes.
class OpenFile {
  public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    ~OpenFile() { ::close(descriptor_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

  private:
    int descriptor_;
};

std::string WithPath(const std::string& text, const std::string& path) {
    std::string result = text;
    const std::string placeholder = "%1";
    const std::size_t at = result.find(placeholder);
    if (at != std::string::npos) result.replace(at, placeholder.size(), path);
    return result;
}

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    // O_NONBLOCK keeps a named pipe from blocking the open; such files are
    // refused below before anything is read.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) throw Error(ErrorKind::FileSystem, FileErrorText(errno, path));
    const OpenFile file(descriptor);

    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        throw Error(ErrorKind::FileSystem, FileErrorText(errno, path));
    if (S_ISDIR(status.st_mode)) throw Error(ErrorKind::FileSystem, FileErrorText(EISDIR, path));
    if (!S_ISREG(status.st_mode)) {
        throw Error(ErrorKind::FileSystem,
                    WithPath("%1은(는) 일반 파일이 아니므로 불러올 수 없습니다.", path));
    }
    if (status.st_size > kMaxPictureFileBytes) {
        throw Error(
            ErrorKind::Unsupported,
            WithPath(
                "%1은(는) 너무 커서 불러올 수 없습니다. BMP 파일은 513 MiB까지 불러올 수 있습니다.",
                path));
    }

    std::vector<std::uint8_t> bytes = HugePageBuffer(static_cast<std::size_t>(status.st_size));
    // Copying from the page cache goes faster on several threads, each
    // reading pieces of its own.
    constexpr std::size_t kPiece = std::size_t{2} << 20;
    const std::size_t pieces = (bytes.size() + kPiece - 1) / kPiece;
    std::vector<std::size_t> filled(pieces, 0);
    ParallelFor(pieces, LoopThreads(pieces), [&](std::size_t piece, unsigned /*thread*/) {
        const std::size_t start = piece * kPiece;
        const std::size_t size = std::min(kPiece, bytes.size() - start);
        while (filled[piece] < size) {
            const std::size_t at = start + filled[piece];
            const ssize_t got = ::pread(descriptor, bytes.data() + at, size - filled[piece],
                                        static_cast<off_t>(at));
            if (got < 0) {
                if (errno == EINTR) continue;
                throw Error(ErrorKind::FileSystem, FileErrorText(errno, path));
            }
            if (got == 0) break;
            filled[piece] += static_cast<std::size_t>(got);
        }
    });
    // A file that shrank while being read ends at the first piece cut short:
    // the decoder reports what is missing.
    std::size_t length = 0;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        length += filled[piece];
        if (filled[piece] < std::min(kPiece, bytes.size() - piece * kPiece)) break;
    }
    bytes.resize(length);
    return bytes;
}

std::string NameFromPath(const std::string& path) {
    // The stem keeps a leading dot: ".bmp" names a picture ".bmp", not an empty
    // name, which the export would take for "no picture loaded".
    return std::filesystem::path(path).stem().string();
}

SourceImage LoadPicture(const std::string& path, LoadFormats formats) {
    try {
        DecodeResult decoded = formats == LoadFormats::BmpOrPng ? DecodePicture(ReadFileBytes(path))
                                                                : DecodeBmp(ReadFileBytes(path));
        if (!decoded.picture) {
            throw Error(decoded.error->Kind(),
                        DecodeErrorText(decoded.format, *decoded.error, path));
        }
        decoded.picture->path = path;
        decoded.picture->name = NameFromPath(path);
        return *std::move(decoded.picture);
    } catch (const std::bad_alloc&) {
        throw Error(ErrorKind::OutOfMemory, "메모리가 부족합니다.");
    }
}

}  // namespace kestrin
