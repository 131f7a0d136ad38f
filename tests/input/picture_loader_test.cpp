// SPDX-License-Identifier: MIT
#include "input/picture_loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <stdexcept>

#include "bmp_fixtures.h"
#include "core/files/file_error.h"
#include "core/support/error.h"
#include "input/bmp_decoder.h"
#include "input/decode_result.h"
#include "png_fixtures.h"
#include "refusal_files.h"

namespace kestrin {
namespace {

using fixtures::ScratchFolder;

// Checks the way from a path to a loaded picture: the name taken from the path, the reading of the
// file's bytes, and the picture or refusal that results. For BMPs the in-memory decoder serves as
// the reference, so a load from disk must agree with decoding the same bytes, whether it copies
// the rows or maps them. Mapped rows depend on a read lease and on SIGIO being ignored, which a
// fixture sets up and puts back. Refusals are caught as errors and compared by kind, by text or by
// both.
struct NameCase {
    const char* path;
    const char* name;
};

class NameFromPathTest : public ::testing::TestWithParam<NameCase> {};

// Only a dot in the last path component counts, so "pics.v2/hero" keeps "hero", and a dot that
// starts the name is not an extension, so ".bmp" stays whole. Of several dots the last one cuts:
// "my.hero.bmp" gives "my.hero".
TEST_P(NameFromPathTest, DropsFolderAndLastExtension) {
    EXPECT_EQ(NameFromPath(GetParam().path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NameFromPathTest,
    ::testing::Values(NameCase{"/pics/hero.bmp", "hero"}, NameCase{"my.hero.bmp", "my.hero"},
                      NameCase{"hero", "hero"}, NameCase{"pics/hero.BMP", "hero"},
                      NameCase{"pics.v2/hero", "hero"}, NameCase{"hero.", "hero"},
                      NameCase{".bmp", ".bmp"}, NameCase{"dir/.hidden.bmp", ".hidden"},
                      NameCase{"title screen.bmp", "title screen"}));

// Each refusal's kind and text, the same for the command line (BMP or PNG).
class LoadRefusals : public ::testing::TestWithParam<fixtures::RefusalFile> {};

TEST_P(LoadRefusals, KeepTheDecodersKindAndNameTheFile) {
    const fixtures::RefusalFile& row = GetParam();
    SCOPED_TRACE(row.reason);
    const ScratchFolder folder;
    const std::string path = (folder / "picture.bmp").string();
    // The file is called picture.bmp whatever its bytes are, so the refusal has to follow from the
    // content and not from the extension.
    fixtures::WriteBytes(path, row.bytes);
    try {
        LoadPicture(path, LoadFormats::BmpOrPng);
        ADD_FAILURE() << "loaded";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.Kind(), row.kind);
        // The scratch path is known only at run time, so the table holds just the text that
        // follows it.
        EXPECT_EQ(failure.what(), path + row.textAfterPath);
    }
}

INSTANTIATE_TEST_SUITE_P(Loader, LoadRefusals, ::testing::ValuesIn(fixtures::RefusalFiles()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The next test loads the same PNG bytes with BmpOrPng, so the refusal here comes from the format
// argument and not from a damaged file.
TEST(LoadPictureTest, TheDialogsFormatsCallAPngNoBmp) {
    const ScratchFolder folder;
    const std::string path = (folder / "tiles.png").string();
    fixtures::WriteBytes(path, fixtures::SmallPng());
    try {
        LoadPicture(path, LoadFormats::BmpOnly);
        ADD_FAILURE() << "loaded";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.Kind(), ErrorKind::NotThisFormat);
        EXPECT_EQ(failure.what(),
                  path + "은(는) BMP 파일이 아닙니다.\n파일이 BMP 서명(BM)으로 시작하지 않습니다.");
    }
}

TEST(LoadPictureTest, SetsThePathAndTheName) {
    const ScratchFolder folder;
    const std::string path = (folder / "my.hero.png").string();
    fixtures::WriteBytes(path, fixtures::SmallPng());
    const SourceImage picture = LoadPicture(path, LoadFormats::BmpOrPng);
    EXPECT_EQ(picture.path, path);
    EXPECT_EQ(picture.name, "my.hero");
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(picture.bitsPerPixel, 24);
    // Two pixels stored blue, green, red: the first is red 1, green 2, blue 3. The comparison also
    // fails if pixels holds no value, as it would for rows read in place.
    EXPECT_EQ(picture.pixels, (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));
    EXPECT_TRUE(picture.transparent.IsNone());
}

// Large BMPs have their rows read straight from the file, on several
// threads; what the loader gives must be what the decoder makes of the
// file's bytes, picture or refusal, word for word.
TEST(LoadPictureTest, LargeBmpsLoadAsTheirBytesDecode) {
    const auto rows = [](std::size_t count, std::size_t length) {
        std::vector<fixtures::Bytes> result(count, fixtures::Bytes(length));
        for (std::size_t row = 0; row < count; ++row) {
            for (std::size_t i = 0; i < length; ++i) {
                // The value depends on both row and column, so neighbouring rows differ and a row
                // put in the wrong place shows up. Row 1, byte 2 is 7 + 26 = 33.
                result[row][i] = static_cast<std::uint8_t>(row * 7 + i * 13);
            }
        }
        // BMP rows are filled up to a multiple of four bytes: 903 bytes, which is 301 pixels of 24
        // bits, take 904 in the file.
        return fixtures::PaddedRows(result);
    };
    // RLE8 rows of literal runs: an RLE picture larger than the headers' share.
    fixtures::Bytes rle;
    // Each row is two runs of 200 pixels, which gives the width of 400. That is 2 * 202 + 2 = 406
    // bytes a row and 121,802 for all 300 rows with the end mark.
    for (std::size_t row = 0; row < 300; ++row) {
        for (std::size_t run = 0; run < 2; ++run) {
            // A zero followed by a count of 3 or more announces that many literal bytes. An odd
            // count would need a filler byte after it; 200 is even.
            rle.insert(rle.end(), {0, 200});
            for (std::size_t i = 0; i < 200; ++i) rle.push_back(static_cast<std::uint8_t>(row + i));
        }
        // Zero, zero ends the row; the zero, one after the loop ends the picture.
        rle.insert(rle.end(), {0, 0});
    }
    rle.insert(rle.end(), {0, 1});
    const fixtures::Bytes palette(256 * 4, 0x33);
    const fixtures::Bytes bottomUp24 =
        fixtures::BuildBmp({.width = 301, .height = 200, .pixelData = rows(200, 903)});
    fixtures::Bytes cut = bottomUp24;
    // 5000 bytes are a little over five and a half stored rows of 904, so the file stops in the
    // middle of a row while its header still promises 200 rows.
    cut.resize(cut.size() - 5000);
    const struct {
        const char* why;
        fixtures::Bytes file;
    } cases[] = {
        {"bottom-up 24-bit, padded rows", bottomUp24},
        {"top-down 8-bit with a colour table", fixtures::BuildBmp({.width = 512,
                                                                   .height = -300,
                                                                   .bitsPerPixel = 8,
                                                                   .colorTable = palette,
                                                                   .pixelData = rows(300, 512)})},
        {"RLE8, read whole", fixtures::BuildBmp({.width = 400,
                                                 .height = 300,
                                                 .bitsPerPixel = 8,
                                                 .compression = 1,
                                                 .colorTable = palette,
                                                 .pixelData = rle})},
        {"rows cut short", cut},
    };
    const ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = (folder / "large.bmp").string();
        fixtures::WriteBytes(path, c.file);
        // The decoder's answer for the same bytes is the expectation, so a case need not say
        // whether it loads or is refused.
        const DecodeResult expected = DecodeBmp(c.file);
        try {
            const SourceImage picture = LoadPicture(path, LoadFormats::BmpOrPng);
            // The load succeeded, so the decoder must have succeeded too. The catch below covers
            // the opposite: a refusal is right only where the decoder refuses as well.
            ASSERT_TRUE(expected.picture.has_value()) << expected.error->what();
            EXPECT_EQ(picture.width, expected.picture->width);
            EXPECT_EQ(picture.height, expected.picture->height);
            EXPECT_EQ(picture.bitsPerPixel, expected.picture->bitsPerPixel);
            EXPECT_EQ(picture.palette, expected.picture->palette);
            EXPECT_EQ(picture.pixels, expected.picture->pixels);
        } catch (const Error& failure) {
            ASSERT_TRUE(expected.error.has_value()) << failure.what();
            EXPECT_EQ(failure.Kind(), expected.error->Kind());
            // The decoder sees no path, so its error is first turned into the text for this file
            // and then compared.
            EXPECT_EQ(failure.what(), DecodeErrorText(PictureFormat::Bmp, *expected.error, path));
        }
    }
}

// The command line's loads read a BMP's rows from the file in place, under a
// read lease; SIGIO is ignored meanwhile, as the command line does.
class MappedLoadTest : public ::testing::Test {
  protected:
    // Finds out by trying whether this file system grants read leases, since without them rows
    // cannot be mapped and the expectations of these tests would not hold.
    void SetUp() override {
        // The old handler is stored before anything can skip the test, because gtest runs TearDown
        // after a skip as well. By default SIGIO ends the process.
        previous_ = ::signal(SIGIO, SIG_IGN);
        const std::string probe = (folder_ / "probe").string();
        fixtures::WriteBytes(probe, {1});
        // Read-only on purpose: the kernel grants a read lease only on a descriptor that is not
        // open for writing.
        const int descriptor = ::open(probe.c_str(), O_RDONLY | O_CLOEXEC);
        const bool leases = descriptor >= 0 && ::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0;
        // Closing the descriptor also gives the probe's lease back.
        if (descriptor >= 0) ::close(descriptor);
        if (!leases) GTEST_SKIP() << "the scratch folder's file system grants no read leases";
    }
    void TearDown() override { ::signal(SIGIO, previous_); }

    static fixtures::Bytes Rows(std::size_t count, std::size_t length) {
        std::vector<fixtures::Bytes> rows(count, fixtures::Bytes(length));
        for (std::size_t row = 0; row < count; ++row) {
            for (std::size_t i = 0; i < length; ++i) {
                rows[row][i] = static_cast<std::uint8_t>(row * 5 + i * 11 + 1);
            }
        }
        return fixtures::PaddedRows(rows);
    }

    // Every row's pixel bytes, as Row gives them.
    static std::vector<fixtures::Bytes> PixelRows(const SourceImage& picture) {
        // Rounded up to whole bytes, without the filler after them: 9 pixels of 4 bits are 36
        // bits, (36 + 7) / 8 = 5 bytes. The product is taken in 64 bits so that a wide picture
        // cannot overflow it.
        const auto rowBytes =
            static_cast<std::size_t>((std::int64_t{picture.width} * picture.bitsPerPixel + 7) / 8);
        std::vector<fixtures::Bytes> rows;
        for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
            // Going through Row lets mapped and copied pictures be compared alike, wherever the
            // rows lie in memory.
            rows.emplace_back(picture.Row(y), picture.Row(y) + rowBytes);
        }
        return rows;
    }

    const ScratchFolder folder_;

  private:
    void (*previous_)(int) = SIG_DFL;
};

// Read in place or copied, a picture is what the decoder makes of the file's
// bytes, row for row; in place exactly where its rows are whole bytes.
TEST_F(MappedLoadTest, PicturesReadAsTheirBytesDecode) {
    const fixtures::Bytes palette256(256 * 4, 0x21);
    const fixtures::Bytes palette16(16 * 4, 0x42);
    const fixtures::Bytes bottomUp24 =
        fixtures::BuildBmp({.width = 301, .height = 40, .pixelData = Rows(40, 903)});
    fixtures::Bytes cut = bottomUp24;
    // 700 bytes are less than one stored row of 904, so only the last row in the file is
    // incomplete. The file is bottom-up, so that is the picture's top row.
    cut.resize(cut.size() - 700);
    const struct {
        const char* why;
        fixtures::Bytes file;
        // Whether the rows are expected to be mapped; false stands for a copy or a refusal.
        bool inPlace;
    } cases[] = {
        {"bottom-up 24-bit, padded rows", bottomUp24, true},
        {"top-down 8-bit",
         fixtures::BuildBmp({.width = 16,
                             .height = -24,
                             .bitsPerPixel = 8,
                             .colorTable = palette256,
                             .pixelData = Rows(24, 16)}),
         true},
        {"16-bit with masks",
         fixtures::BuildBmp({.width = 7,
                             .height = 5,
                             .bitsPerPixel = 16,
                             .compression = 3,
                             .masks = {0xF800, 0x07E0, 0x001F},
                             .pixelData = Rows(5, 14)}),
         true},
        {"32-bit",
         fixtures::BuildBmp(
             {.width = 3, .height = 2, .bitsPerPixel = 32, .pixelData = Rows(2, 12)}),
         true},
        {"4-bit, whole bytes",
         fixtures::BuildBmp({.width = 16,
                             .height = 8,
                             .bitsPerPixel = 4,
                             .colorTable = palette16,
                             .pixelData = Rows(8, 8)}),
         true},
        // The last byte's bits past the edge are cleared, so the rows are copied.
        {"4-bit, a half-used last byte",
         fixtures::BuildBmp({.width = 9,
                             .height = 8,
                             .bitsPerPixel = 4,
                             .colorTable = palette16,
                             .pixelData = Rows(8, 5)}),
         false},
        {"RLE8",
         fixtures::BuildBmp({.width = 4,
                             .height = 1,
                             .bitsPerPixel = 8,
                             .compression = 1,
                             .colorTable = palette256,
                             .pixelData = {4, 9, 0, 1}}),
         false},
        {"rows cut short", cut, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = (folder_ / "in.bmp").string();
        fixtures::WriteBytes(path, c.file);
        const DecodeResult expected = DecodeBmp(c.file);
        try {
            // Scoped to the try block, so the picture and its lease are gone before the next round
            // writes to the same path. A picture that lived on would make that write wait.
            const SourceImage picture =
                LoadPicture(path, LoadFormats::BmpOrPng, PictureRows::MappedWhenSafe);
            ASSERT_TRUE(expected.picture.has_value()) << expected.error->what();
            // Exactly one of the two holds the rows: mappedRows when read in place, pixels when
            // copied.
            EXPECT_EQ(picture.mappedRows.has_value(), c.inPlace);
            EXPECT_NE(picture.pixels.has_value(), c.inPlace);
            EXPECT_EQ(picture.width, expected.picture->width);
            EXPECT_EQ(picture.height, expected.picture->height);
            EXPECT_EQ(picture.bitsPerPixel, expected.picture->bitsPerPixel);
            EXPECT_EQ(picture.palette, expected.picture->palette);
            EXPECT_EQ(picture.masks, expected.picture->masks);
            EXPECT_EQ(PixelRows(picture), PixelRows(*expected.picture));
        } catch (const Error& failure) {
            ASSERT_TRUE(expected.error.has_value()) << failure.what();
            // A case marked as read in place must load, so a refusal there fails even if the
            // decoder refuses too.
            EXPECT_FALSE(c.inPlace);
            EXPECT_EQ(failure.what(), DecodeErrorText(PictureFormat::Bmp, *expected.error, path));
        }
    }
}

// While any copy of a picture read in place lives, a program opening its
// file to write must wait (here, without waiting, it is told so); after the
// last copy it may.
TEST_F(MappedLoadTest, WritersWaitForTheLastCopyOfThePicture) {
    const std::string path = (folder_ / "in.bmp").string();
    const fixtures::Bytes file =
        fixtures::BuildBmp({.width = 8, .height = 8, .pixelData = Rows(8, 24)});
    fixtures::WriteBytes(path, file);
    const auto openToWrite = [&] {
        // Without O_NONBLOCK this open would block until the lease is given up; with it, the open
        // fails at once with EWOULDBLOCK. The attempt also makes the kernel signal the lease
        // holder with SIGIO, which the fixture has set to be ignored.
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // Saved before close, which may change errno.
        const int error = errno;
        if (descriptor >= 0) ::close(descriptor);
        return descriptor >= 0 ? 0 : error;
    };
    // Held in an optional so that each copy can be destroyed at a chosen moment between the
    // attempts to open.
    std::optional<SourceImage> picture =
        LoadPicture(path, LoadFormats::BmpOrPng, PictureRows::MappedWhenSafe);
    ASSERT_TRUE(picture->mappedRows.has_value());
    std::optional<SourceImage> copy = picture;
    EXPECT_EQ(openToWrite(), EWOULDBLOCK);
    picture.reset();
    // The original is gone, but the copy still keeps the lease, so the writer is still turned
    // away.
    EXPECT_EQ(openToWrite(), EWOULDBLOCK);
    // The copy's rows must also stay readable after the original's end, not only its lease stay in
    // place.
    EXPECT_EQ(PixelRows(*copy), PixelRows(*DecodeBmp(file).picture));
    copy.reset();
    // Opening for writing now works, which shows that the last copy's end released the lease.
    EXPECT_EQ(openToWrite(), 0);
}

// Where no lease can be had, or where SIGIO would end the process, the rows
// are copied as ever.
TEST_F(MappedLoadTest, RowsAreCopiedWhereNoLeaseCanBeHad) {
    const std::string path = (folder_ / "in.bmp").string();
    fixtures::WriteBytes(path,
                         fixtures::BuildBmp({.width = 8, .height = 8, .pixelData = Rows(8, 24)}));
    {
        // Someone has it open for writing.
        const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        // A read lease is not granted while the file is open for writing anywhere, even in this
        // same process, so this load has to fall back to copying.
        const SourceImage picture =
            LoadPicture(path, LoadFormats::BmpOrPng, PictureRows::MappedWhenSafe);
        ::close(writer);
        EXPECT_FALSE(picture.mappedRows.has_value());
        EXPECT_TRUE(picture.pixels.has_value());
    }
    ::signal(SIGIO, SIG_DFL);
    // The writer is closed by now, so a lease could be had again. The default SIGIO action set
    // just above is the one reason left for copying.
    const SourceImage picture =
        LoadPicture(path, LoadFormats::BmpOrPng, PictureRows::MappedWhenSafe);
    EXPECT_FALSE(picture.mappedRows.has_value());
    EXPECT_TRUE(picture.pixels.has_value());
    // The dialog's loads always copy.
    ::signal(SIGIO, SIG_IGN);
    // SIGIO is ignored again and no writer is left, so the conditions for mapping are met. The
    // rows are copied because the call leaves out the argument that asks for mapping.
    EXPECT_FALSE(LoadPicture(path, LoadFormats::BmpOnly).mappedRows.has_value());
}

ErrorKind ReadFailureKind(const std::string& path) {
    try {
        ReadFileBytes(path);
    } catch (const Error& failure) {
        return failure.Kind();
    }
    // A successful read has no kind to return, so it ends the calling test with an exception that
    // names the path.
    throw std::logic_error("read " + path);
}

std::string ReadFailure(const std::string& path) {
    try {
        ReadFileBytes(path);
    } catch (const Error& failure) {
        return failure.what();
    }
    // A text that no expected refusal equals, so a read that succeeds shows up as a failed
    // comparison.
    return "(no failure)";
}

TEST(ReadFileBytesTest, ReadsTheWholeFile) {
    ScratchFolder folder;
    std::vector<std::uint8_t> bytes(200000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
    fixtures::WriteBytes(folder / "a.bmp", bytes);
    fixtures::WriteBytes(folder / "empty.bmp", {});
    // Read in pieces of 2 MiB on several threads, the last one short.
    std::vector<std::uint8_t> large((9 << 20) + 123);
    for (std::size_t i = 0; i < large.size(); ++i) {
        // The second term moves the pattern on by one every 4096 bytes, so neighbouring blocks of
        // that size differ: byte 0 is 0 and byte 4096 is 1. The size of 9 MiB and 123 bytes makes
        // four full pieces and a shorter fifth.
        large[i] = static_cast<std::uint8_t>(i * 31 + i / 4096);
    }
    fixtures::WriteBytes(folder / "large.bmp", large);
    EXPECT_EQ(ReadFileBytes((folder / "a.bmp").string()), bytes);
    // An empty file is read successfully as no bytes; it is not refused at this level.
    EXPECT_TRUE(ReadFileBytes((folder / "empty.bmp").string()).empty());
    EXPECT_EQ(ReadFileBytes((folder / "large.bmp").string()), large);
}

TEST(ReadFileBytesTest, RefusesWhatCannotBeRead) {
    ScratchFolder folder;
    const std::string missing = (folder / "none.bmp").string();
    const std::string inMissingFolder = (folder / "none" / "a.bmp").string();
    const std::string directory = folder.Path().string();
    const std::string pipe = (folder / "pipe.bmp").string();
    // Nobody opens the pipe's other end, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    EXPECT_EQ(ReadFailure(missing), FileErrorText(ENOENT, missing));
    EXPECT_EQ(ReadFailure(inMissingFolder), FileErrorText(ENOENT, inMissingFolder));
    // Linux lets a directory be opened for reading and reports EISDIR only when it is read, yet
    // the refusal has to carry that error.
    EXPECT_EQ(ReadFailure(directory), FileErrorText(EISDIR, directory));
    EXPECT_EQ(ReadFailure(pipe), pipe + "은(는) 일반 파일이 아니므로 불러올 수 없습니다.")
        << "a named pipe is refused without waiting for a writer";
    for (const std::string& path : {missing, inMissingFolder, directory, pipe}) {
        EXPECT_EQ(ReadFailureKind(path), ErrorKind::FileSystem) << path;
    }
}

TEST(ReadFileBytesTest, RefusesAFileWithoutReadPermission) {
    // Permission bits do not stop the superuser, so the read would succeed and the expectation
    // fail.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
    ScratchFolder folder;
    const std::string locked = (folder / "locked.bmp").string();
    fixtures::WriteBytes(locked, {'B', 'M'});
    // With no permission bits left, even the owner's open fails with EACCES. The scratch folder
    // can still remove the file, since that depends on the folder's permissions.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    EXPECT_EQ(ReadFailure(locked), FileErrorText(EACCES, locked));
}

TEST(ReadFileBytesTest, RefusesAnOversizedFileWithoutReadingIt) {
    ScratchFolder folder;
    const std::string huge = (folder / "huge.bmp").string();
    // A sparse file: nothing is written to disk, and reading it whole would
    // take more than a gigabyte, which the sanitizer build would not survive.
    fixtures::WriteBytes(huge, {'B', 'M'});
    // One byte over the limit, the smallest size that must be refused. Extending by truncate
    // leaves a hole that takes no disk space.
    ASSERT_EQ(::truncate(huge.c_str(), kMaxPictureFileBytes + 1), 0);
    EXPECT_EQ(ReadFailure(huge),
              huge +
                  "은(는) 너무 커서 불러올 수 없습니다. BMP 파일은 513 MiB까지 불러올 수 "
                  "있습니다.");
    // The file itself is readable, so the kind is Unsupported and not the FileSystem of the
    // failures above.
    EXPECT_EQ(ReadFailureKind(huge), ErrorKind::Unsupported);
}

}  // namespace
}  // namespace kestrin
