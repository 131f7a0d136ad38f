#include "input/picture_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <new>
#include <utility>

#include "core/files/file_error.h"
#include "core/support/error.h"
#include "input/bmp_decoder.h"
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
    if (descriptor < 0) throw Error(FileErrorText(errno, path));
    const OpenFile file(descriptor);

    struct stat status {};
    if (::fstat(descriptor, &status) != 0) throw Error(FileErrorText(errno, path));
    if (S_ISDIR(status.st_mode)) throw Error(FileErrorText(EISDIR, path));
    if (!S_ISREG(status.st_mode)) {
        throw Error(WithPath("%1은(는) 일반 파일이 아니므로 불러올 수 없습니다.", path));
    }
    if (status.st_size > kMaxPictureFileBytes) {
        throw Error(WithPath(
            "%1은(는) 너무 커서 불러올 수 없습니다. BMP 파일은 513 MiB까지 불러올 수 있습니다.",
            path));
    }

    std::vector<std::uint8_t> bytes = HugePageBuffer(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Error(FileErrorText(errno, path));
        }
        // A file that shrank while being read: the decoder reports what is missing.
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

std::string NameFromPath(const std::string& path) {
    // The stem keeps a leading dot: ".bmp" names a picture ".bmp", not an empty
    // name, which the export would take for "no picture loaded".
    return std::filesystem::path(path).stem().string();
}

// The press of "Bmp Load", as one state change of `image`:
//   any state  --press-->  buffers released, transparent colour none
//   cancelled           -> path, name, geometry, paletteCount, preview as before:
//                          incomplete, or no picture when nothing was loaded yet
//   file unreadable or
//   not decodable       -> as cancelled, plus the reason for the message box
//   decoded             -> complete: every field describes the new file; a
//                          direct-colour picture keeps the old paletteCount
// Nothing from the new file is stored until all of it has been decoded, so a
// failure never leaves a mix of two pictures.
LoadOutcome PressLoad(SourceImage& image, std::optional<PreviewImage>* preview,
                      const std::optional<std::string>& chosenPath, LoadFormats formats) {
    image.ReleaseBuffers();
    image.ClearTransparent();
    if (!chosenPath) return {};

    try {
        DecodeResult decoded = formats == LoadFormats::BmpOrPng
                                   ? DecodePicture(ReadFileBytes(*chosenPath))
                                   : DecodeBmp(ReadFileBytes(*chosenPath));
        if (!decoded.picture) return {false, DecodeErrorText(*decoded.error, *chosenPath)};
        SourceImage& picture = *decoded.picture;

        std::optional<PreviewImage> newPreview;
        if (preview != nullptr) newPreview = MakePreview(picture);
        picture.path = *chosenPath;
        picture.name = NameFromPath(*chosenPath);
        if (!picture.IsIndexed()) picture.paletteCount = image.paletteCount;

        image = std::move(picture);
        if (preview != nullptr) *preview = std::move(newPreview);
        return {true, {}};
    } catch (const Error& failure) {
        return {false, failure.what()};
    } catch (const std::bad_alloc&) {
        return {false, "메모리가 부족합니다."};
    }
}

}  // namespace kestrin
