#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/picture/source_image.h"
#include "input/preview_image.h"

namespace kestrin {

// The largest file ReadFileBytes takes. The decoder's largest picture, 2^27
// pixels, stored at 32 bits without compression fills 512 MiB with rows; the
// last MiB leaves room for headers, colour table and an embedded colour profile.
inline constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{513} << 20;

// The whole file's bytes; throws Error with the file-error text on failure.
// Directories, devices, pipes and files over kMaxPictureFileBytes are refused
// before anything is read.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

// The file name without its folder and without its last extension:
// "pics/my.hero.bmp" -> "my.hero", "hero" -> "hero", ".bmp" -> ".bmp".
std::string NameFromPath(const std::string& path);

struct LoadOutcome {
    // True when the picture is complete: the panel is refreshed.
    bool complete = false;
    // The message box text when the chosen file could not be loaded; empty otherwise.
    std::string errorMessage;
};

// Which decoders a load may use: the dialog reads BMP files only, the command
// line BMP and PNG files, told apart by their first bytes.
enum class LoadFormats { BmpOnly, BmpOrPng };

// One press of "Bmp Load". `chosenPath` is what the file dialog returned, or
// nothing when it was cancelled. Always releases the buffers and clears the
// transparent colour first. A file that cannot be loaded leaves the state as a
// cancel does and reports why. `preview`, when given, receives the new
// displayable picture of a complete load.
LoadOutcome PressLoad(SourceImage& image, std::optional<PreviewImage>* preview,
                      const std::optional<std::string>& chosenPath,
                      LoadFormats formats = LoadFormats::BmpOnly);

}  // namespace kestrin
