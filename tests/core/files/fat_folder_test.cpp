// SPDX-License-Identifier: MIT
// Exports into a real exFAT or FAT file system, as on SD cards and USB
// sticks: an image file formatted by mkfs and mounted through a loop device,
// where the kernel has the file system, or through FUSE where it has not.
// Neither can swap two names or link a file, so every commit over older
// files takes the third way, moving them aside. Skipped, with the reason,
// where the tools are missing or mounting is not permitted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/export_target.h"
#include "core/files/file_error.h"
#include "core/plan/export_command.h"
#include "core/support/error.h"
#include "scratch_files.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

int RunQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

bool Installed(const std::string& program) {
    return RunQuietly("command -v " + program) == 0;
}

// What a command printed on its first line; empty when it failed.
std::string FirstLineOf(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return {};
    std::string line;
    for (int c = std::fgetc(pipe); c != EOF && c != '\n'; c = std::fgetc(pipe)) {
        line += static_cast<char>(c);
    }
    return ::pclose(pipe) == 0 ? line : std::string();
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

struct FatKind {
    const char* name;
    const char* mkfs;
    const char* mkfsOptions;
    // The kernel's name for it, for mount -t.
    const char* kernelType;
    // A FUSE program that mounts a block device; null where none serves.
    const char* fuseMount;
};

void PrintTo(const FatKind& kind, std::ostream* out) {
    *out << kind.name;
}

class FatFolderTest : public testing::TestWithParam<FatKind> {
  protected:
    void SetUp() override {
        const FatKind& kind = GetParam();
        if (!Installed(kind.mkfs)) GTEST_SKIP() << kind.mkfs << " is not installed";
        fs::create_directory(mount_);
        std::ofstream(image_).close();
        fs::resize_file(image_, 8 << 20);
        ASSERT_EQ(
            RunQuietly(std::string(kind.mkfs) + " " + kind.mkfsOptions + " " + Quoted(image_)), 0);
        if (RunQuietly(std::string("mount -t ") + kind.kernelType + " -o loop " + Quoted(image_) +
                       " " + Quoted(mount_)) == 0) {
            mounted_ = true;
            return;
        }
        if (kind.fuseMount == nullptr || !Installed(kind.fuseMount)) {
            GTEST_SKIP() << "cannot mount " << kind.name << " here: no " << kind.kernelType
                         << " in this kernel, or mounting is not permitted"
                         << (kind.fuseMount ? std::string(", and no ") + kind.fuseMount : "");
        }
        loopDevice_ = FirstLineOf("losetup -f --show " + Quoted(image_));
        if (loopDevice_.empty()) GTEST_SKIP() << "no loop device: not permitted here";
        if (RunQuietly(std::string(kind.fuseMount) + " " + loopDevice_ + " " + Quoted(mount_)) !=
            0) {
            GTEST_SKIP() << kind.fuseMount << " cannot mount here";
        }
        mounted_ = true;
    }

    void TearDown() override {
        if (mounted_) {
            EXPECT_EQ(RunQuietly("umount " + Quoted(mount_)), 0);
        }
        if (!loopDevice_.empty()) RunQuietly("losetup -d " + loopDevice_);
    }

    std::string PathOf(const std::string& name) const { return (mount_ / name).string(); }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mount_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Exports `image` into the mounted folder; the files its export makes in
    // memory, or the error.
    ExportResult Export(SourceImage& image, MemoryTarget& expected) const {
        ExportSettings settings;
        settings.outputKind = OutputKind::Binary;
        settings.imageKind = ImageKind::Background;
        const ExportResult inMemory = RunExport(image, "title", settings, expected);
        if (!inMemory.written) return inMemory;
        FolderTarget target(mount_);
        return RunExport(image, "title", settings, target);
    }

    const fixtures::ScratchFolder scratch_;
    const fs::path image_ = scratch_ / "card.img";
    const fs::path mount_ = scratch_ / "card";
    std::string loopDevice_;
    bool mounted_ = false;
};

SourceImage Stripes(int shift) {
    return test::PictureIndexed(
        64, 32, 8, [shift](int x, int y) { return static_cast<std::uint8_t>((x + y) >> shift); },
        {}, "title");
}

TEST_P(FatFolderTest, ALaterExportReplacesTheFilesOfTheFirst) {
    for (const int shift : {0, 2, 3}) {
        SourceImage image = Stripes(shift);
        MemoryTarget expected;
        const ExportResult result = Export(image, expected);
        ASSERT_TRUE(result.written) << "export with shift " << shift << ": " << result.message;
        EXPECT_EQ(Entries(), (std::vector<std::string>{"title.bin", "title.map", "title.pal"}));
        for (const std::string& name : expected.FileNames()) {
            EXPECT_EQ(fixtures::ReadWholeFile(mount_ / name), expected.Contents(name)) << name;
        }
    }
}

TEST_P(FatFolderTest, AFailurePartWayPutsTheOlderFilesBack) {
    fixtures::WriteBytes(mount_ / "a.c", {'o', 'l', 'd', ' ', 'a'});
    fixtures::WriteBytes(mount_ / "b.c", {'o', 'l', 'd', ' ', 'b'});
    // Longer than FAT and exFAT allow: only its rename fails, after a.c's and b.c's.
    const std::string longName = std::string(300, 'n') + ".h";
    std::string message;
    {
        FolderTarget target(mount_);
        target.Create("a.c").Append("new a");
        target.Create("b.c").Append("new b");
        target.Create(longName).Append("new header");
        try {
            target.Commit();
        } catch (const Error& error) {
            message = error.what();
        }
    }
    EXPECT_EQ(message, FileErrorText(ENAMETOOLONG, PathOf(longName)));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.c", "b.c"}));
    EXPECT_EQ(fixtures::ReadWholeFile(mount_ / "a.c"), "old a");
    EXPECT_EQ(fixtures::ReadWholeFile(mount_ / "b.c"), "old b");
}

TEST_P(FatFolderTest, AFolderAtAnOutputNameIsRefused) {
    fixtures::WriteBytes(mount_ / "title.bin", {'o', 'l', 'd'});
    fs::create_directory(mount_ / "title.pal");
    SourceImage image = Stripes(1);
    MemoryTarget expected;
    const ExportResult result = Export(image, expected);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.message, FileErrorText(EISDIR, PathOf("title.pal")));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"title.bin", "title.pal"}));
    EXPECT_EQ(fixtures::ReadWholeFile(mount_ / "title.bin"), "old");
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, FatFolderTest,
    testing::Values(FatKind{"exFAT", "mkfs.exfat", "", "exfat", "mount.exfat-fuse"},
                    FatKind{"FAT", "mkfs.vfat", "", "vfat", nullptr}),
    [](const testing::TestParamInfo<FatKind>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kestrin
