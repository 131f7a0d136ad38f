// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/picture/source_image.h"

namespace kestrin {

// The largest file ReadFileBytes takes. The decoder's largest picture, 2^27
// pixels, stored at 32 bits without compression fills 512 MiB with rows; the
// last MiB leaves room for headers, colour table and an embedded colour profile.
inline constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{513} << 20;

// The whole file's bytes, read in pieces on several threads; throws Error
// with the file-error text on failure (FileSystem, or Unsupported for a file
// too large).
// Directories, devices, pipes and files over kMaxPictureFileBytes are refused
// before anything is read.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

// The file name without its folder and without its last extension:
// "pics/my.hero.bmp" -> "my.hero", "hero" -> "hero", ".bmp" -> ".bmp".
std::string NameFromPath(const std::string& path);

// Which decoders a load may use: the dialog reads BMP files only, the command
// line BMP and PNG files, told apart by their first bytes.
enum class LoadFormats { BmpOnly, BmpOrPng };

// How a loaded picture holds its rows. The dialog keeps its picture for as
// long as the user likes, so its rows are copied. The command line converts
// each picture at once, and a BMP's rows may then be read from the file
// itself, mapped under a read lease (while the picture lives, a program that
// opens the file to write waits): only where that lease can be had, and only
// once the caller ignores SIGIO; otherwise they are copied as ever.
enum class PictureRows { Copied, MappedWhenSafe };

// The picture in the file at `path`, with its path and name (NameFromPath)
// set and no transparent colour. Throws Error with the message box text: of
// kind FileSystem or Unsupported when the file cannot be read (ReadFileBytes),
// of the decoder's kind when it cannot be decoded (DecodeErrorText), and
// OutOfMemory when memory for the picture cannot be had. An uncompressed BMP
// past its headers' share (kBmpHeadBytes) has its rows read straight into
// the picture (DecodeBmpRows); the picture and the texts are the same.
SourceImage LoadPicture(const std::string& path, LoadFormats formats,
                        PictureRows rows = PictureRows::Copied);

}  // namespace kestrin
