// SPDX-License-Identifier: MIT
#include "input/picture_loader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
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

// Opens a picture file and measures it, refusing what cannot be loaded.
// Returns the descriptor, which `file` closes, and the size.
std::pair<int, std::size_t> OpenPicture(const std::string& path, std::optional<OpenFile>& file) {
    // O_NONBLOCK keeps a named pipe from blocking the open; such files are
    // refused below before anything is read.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) throw Error(ErrorKind::FileSystem, FileErrorText(errno, path));
    file.emplace(descriptor);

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
    return {descriptor, static_cast<std::size_t>(status.st_size)};
}

// Up to `size` bytes from `offset`: fewer only at the end of the file.
std::size_t ReadAt(int descriptor, const std::string& path, std::uint64_t offset, std::uint8_t* out,
                   std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got =
            ::pread(descriptor, out + filled, size - filled, static_cast<off_t>(offset + filled));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Error(ErrorKind::FileSystem, FileErrorText(errno, path));
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

std::vector<std::uint8_t> ReadWhole(int descriptor, const std::string& path, std::size_t size) {
    std::vector<std::uint8_t> bytes = HugePageBuffer(size);
    // Copying from the page cache goes faster on several threads, each
    // reading pieces of its own.
    constexpr std::size_t kPiece = std::size_t{2} << 20;
    const std::size_t pieces = (bytes.size() + kPiece - 1) / kPiece;
    std::vector<std::size_t> filled(pieces, 0);
    ParallelFor(pieces, LoopThreads(pieces), [&](std::size_t piece, unsigned /*thread*/) {
        const std::size_t start = piece * kPiece;
        filled[piece] = ReadAt(descriptor, path, start, bytes.data() + start,
                               std::min(kPiece, bytes.size() - start));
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

// A whole file mapped for reading while a read lease holds off every
// writer: an open for writing or a truncation waits (up to the system's
// lease-break time) until the last picture that reads the mapping is gone.
// So its bytes cannot change, nor its pages vanish, while they are read.
class LeasedMapping {
  public:
    // Nothing where the lease cannot be had: the file is someone else's or is
    // open for writing, the file system has no leases, or SIGIO, which the
    // kernel sends when a writer waits, would end the process.
    static std::shared_ptr<const LeasedMapping> Take(int descriptor) {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
            current.sa_handler != SIG_IGN) {
            return nullptr;
        }
        const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (own < 0) return nullptr;
        struct stat status {};
        // Measured again once leased: it may have changed since it was opened.
        if (::fcntl(own, F_SETLEASE, F_RDLCK) != 0 || ::fstat(own, &status) != 0 ||
            status.st_size <= 0 || status.st_size > kMaxPictureFileBytes) {
            ::close(own);
            return nullptr;
        }
        const auto size = static_cast<std::size_t>(status.st_size);
        void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, own, 0);
        if (data == MAP_FAILED) {
            ::close(own);
            return nullptr;
        }
        return std::shared_ptr<const LeasedMapping>(new LeasedMapping(own, data, size));
    }

    ~LeasedMapping() {
        ::munmap(data_, size_);
        ::close(descriptor_);
    }
    LeasedMapping(const LeasedMapping&) = delete;
    LeasedMapping& operator=(const LeasedMapping&) = delete;

    std::span<const std::uint8_t> Bytes() const {
        return {static_cast<const std::uint8_t*>(data_), size_};
    }

  private:
    LeasedMapping(int descriptor, void* data, std::size_t size)
        : descriptor_(descriptor), data_(data), size_(size) {}

    int descriptor_;
    void* data_;
    std::size_t size_;
};

DecodeResult DecodeFile(const std::string& path, LoadFormats formats, PictureRows rows) {
    std::optional<OpenFile> file;
    const auto [descriptor, size] = OpenPicture(path, file);
    if (rows == PictureRows::MappedWhenSafe) {
        if (std::shared_ptr<const LeasedMapping> mapping = LeasedMapping::Take(descriptor)) {
            const std::span<const std::uint8_t> bytes = mapping->Bytes();
            if (DetectPictureFormat(bytes.first(
                    std::min<std::size_t>(bytes.size(), kBmpHeadBytes))) == PictureFormat::Bmp) {
                return DecodeBmpInPlace(bytes, std::move(mapping));
            }
        }
    }
    // A large BMP's rows are read straight into the picture; anything else,
    // an RLE picture among them, is read whole and decoded from its bytes.
    if (size > kBmpHeadBytes) {
        std::vector<std::uint8_t> head(kBmpHeadBytes);
        head.resize(ReadAt(descriptor, path, 0, head.data(), head.size()));
        if (head.size() == kBmpHeadBytes && DetectPictureFormat(head) == PictureFormat::Bmp) {
            const BmpRowReader read = [&, descriptor = descriptor](std::uint64_t offset,
                                                                   std::uint8_t* out,
                                                                   std::size_t count) {
                return ReadAt(descriptor, path, offset, out, count);
            };
            std::optional<DecodeResult> decoded = DecodeBmpRows(head, size, read);
            if (decoded) return *std::move(decoded);
        }
    }
    std::vector<std::uint8_t> bytes = ReadWhole(descriptor, path, size);
    return formats == LoadFormats::BmpOrPng ? DecodePicture(std::move(bytes))
                                            : DecodeBmp(std::move(bytes));
}

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::optional<OpenFile> file;
    const auto [descriptor, size] = OpenPicture(path, file);
    return ReadWhole(descriptor, path, size);
}

std::string NameFromPath(const std::string& path) {
    // The stem keeps a leading dot: ".bmp" names a picture ".bmp", not an empty
    // name, which the export would take for "no picture loaded".
    return std::filesystem::path(path).stem().string();
}

SourceImage LoadPicture(const std::string& path, LoadFormats formats, PictureRows rows) {
    try {
        DecodeResult decoded = DecodeFile(path, formats, rows);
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
