// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/files/export_target.h"
#include "core/files/file_error.h"
#include "core/files/stop_signals.h"
#include "core/files/temporary_names.h"
#include "core/plan/export_command.h"
#include "core/support/error.h"
#include "scratch_folder_test.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Runs exports into a real scratch folder and checks the bytes, modes and names left there. The
// usual path is to plant earlier entries, work through a FolderTarget with RunExport or with
// Create, Append and Commit, and read the folder back with plain file calls. A MemoryTarget given
// the same picture supplies the expected bytes. Further tests cover the sweep of leftover
// temporaries during a commit, the file locks that keep a live export's files, and the text for
// error numbers. The file size limit and the umask belong to the whole process, so tests that
// change them put them back.
class FolderTargetTest : public test::ScratchFolderTest {
  protected:
    // An export named hero with these settings yields hero.bin, hero.map and hero.pal, which the
    // tests below rely on when they list the folder.
    static ExportSettings Binary() {
        ExportSettings settings;
        settings.outputKind = OutputKind::Binary;
        settings.imageKind = ImageKind::Background;
        return settings;
    }
    // Yields a .c and .h pair, so one export has two files that must succeed or fail together.
    static ExportSettings CSource() {
        ExportSettings settings;
        settings.outputKind = OutputKind::CSource;
        settings.imageKind = ImageKind::Sprite;
        return settings;
    }

    // Exports into the folder while no file may grow past 4 KiB, so that
    // writes beyond that fail with EFBIG; the limit is lifted afterwards.
    // The signals are those the programs set up: without that, the first
    // write past the limit ends this test program.
    ExportResult ExportWithSmallFiles(SourceImage& image, const std::string& name,
                                      const ExportSettings& settings) const {
        HandleSignalsForExports();
        rlimit old{};
        if (::getrlimit(RLIMIT_FSIZE, &old) != 0) throw std::runtime_error("getrlimit failed");
        // Copying the old limits keeps the hard limit as it was. Lowering the hard limit too would
        // stop an unprivileged process from raising the soft one again afterwards.
        rlimit small = old;
        small.rlim_cur = 4096;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("setrlimit failed");
        ExportResult result;
        {
            // The inner scope destroys the target while the small limit still holds, so its
            // clean-up has to work under the same conditions as the failed write.
            FolderTarget target(folder_);
            result = RunExport(image, name, settings, target);
        }
        if (::setrlimit(RLIMIT_FSIZE, &old) != 0) throw std::runtime_error("setrlimit failed");
        return result;
    }
};

TEST_F(FolderTargetTest, WritesTheSameBytesAsMemoryAndReplacesOlderFiles) {
    // The older file is far longer than the 64 x 64 = 4096 one-byte pixels exported over it.
    // Writing in place without truncating would leave a tail of x's, which the byte comparison
    // would show.
    WriteFile("hero.bin", std::string(100000, 'x'));
    auto image = test::PictureIndexed(
        64, 64, 8, [](int x, int y) { return static_cast<std::uint8_t>(x ^ y); }, {}, "hero");
    MemoryTarget memory;
    ASSERT_TRUE(RunExport(image, "hero", Binary(), memory).written);
    {
        // The target is gone before the folder is listed, so the list shows what remains after
        // both the commit and the destructor.
        FolderTarget target(folder_);
        const ExportResult result = RunExport(image, "hero", Binary(), target);
        EXPECT_TRUE(result.written) << result.message;
    }
    // The list is exact, so a temporary left behind fails here as surely as a missing output.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"hero.bin", "hero.map", "hero.pal"}));
    for (const std::string& name : memory.FileNames()) {
        EXPECT_EQ(ReadFile(name), memory.Contents(name)) << name;
    }
}

TEST_F(FolderTargetTest, BigTextOutputIsDrainedInBlocksAndComesOutWhole) {
    const auto image = test::Picture24(
        600, 400,
        [](int x, int y) {
            return test::Color{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9};
        },
        "big");
    // RunExport takes the picture by non-const reference, so the const original cannot be passed.
    // Both exports use this one copy.
    SourceImage copy = image;
    MemoryTarget memory;
    ASSERT_TRUE(RunExport(copy, "big", CSource(), memory).written);
    FolderTarget target(folder_);
    ASSERT_TRUE(RunExport(copy, "big", CSource(), target).written);
    // Guards the test itself: 600 x 400 is 240,000 pixels, and if their text ever shrank below a
    // million bytes the export might no longer pass through the file in several blocks.
    EXPECT_GT(memory.Contents("big.c").size(), 1000000u);
    EXPECT_EQ(ReadFile("big.c"), memory.Contents("big.c"));
    EXPECT_EQ(ReadFile("big.h"), memory.Contents("big.h"));
}

TEST_F(FolderTargetTest, NewFilesGetTheUsualModeAndReplacedFilesKeepTheirs) {
    WriteFile("keep.h", "old");
    // Set with chmod because the mode of a newly written file depends on the umask. 0640 also
    // differs from the 0644 that a common umask of 022 would give, so a kept mode can be told from
    // a fresh one.
    ASSERT_EQ(::chmod(PathOf("keep.h").c_str(), 0640), 0);
    auto image = test::WorkedExample("keep");
    FolderTarget target(folder_);
    ASSERT_TRUE(RunExport(image, "keep", CSource(), target).written);
    // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the expected mode of a new file is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat source {};
    struct stat header {};
    ASSERT_EQ(::stat(PathOf("keep.c").c_str(), &source), 0);
    ASSERT_EQ(::stat(PathOf("keep.h").c_str(), &header), 0);
    // The mask 07777 covers the set-id and sticky bits as well as the permissions, so an extra
    // special bit would fail the comparison.
    EXPECT_EQ(source.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(header.st_mode & 07777, 0640u);
}

TEST_F(FolderTargetTest, MissingFolderNamesTheFileAndCreatesNothing) {
    const fs::path missing = folder_ / "gone";
    auto image = test::WorkedExample("hero");
    // Constructing a target for a folder that does not exist must not throw. The failure has to
    // come back through the export's result instead.
    FolderTarget target(missing);
    const ExportResult result = RunExport(image, "hero", CSource(), target);
    EXPECT_FALSE(result.written);
    // The message names the first file that could not be made, not the folder that is absent.
    EXPECT_EQ(result.message, (missing / "hero.c").string() + "을(를) 찾을 수 없습니다.");
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FolderTargetTest, FolderInTheWayOfOneFileLeavesTheOtherUntouched) {
    WriteFile("hero.c", "earlier source");
    // hero.c could be replaced without trouble. The folder at hero.h must stop the whole pair, or
    // a new source would end up beside something that is not its header.
    fs::create_directory(folder_ / "hero.h");
    auto image = test::WorkedExample("hero");
    FolderTarget target(folder_);
    const ExportResult result = RunExport(image, "hero", CSource(), target);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.message, PathOf("hero.h") + "은(는) 파일이 아니라 폴더입니다.");
    EXPECT_EQ(ReadFile("hero.c"), "earlier source");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"hero.c", "hero.h"}));
}

// A FIFO, a socket and a device node at an output name: each is refused as a
// folder is, and stays what it was.
struct SpecialCase {
    // Shown as the parameter's name and in the skip message.
    const char* kind;
    // One of the S_IF type bits. It selects how the entry is made and is compared with the type
    // found after the export.
    mode_t type;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const SpecialCase& row, std::ostream* out) {
    *out << row.kind;
}

// 0, or the error number with which the entry could not be made.
int MakeSpecial(mode_t type, const fs::path& path) {
    if (type == S_IFIFO) return ::mkfifo(path.c_str(), 0644) == 0 ? 0 : errno;
    // Making a device node usually needs privileges, so an error here is expected for ordinary
    // users and makes the caller skip.
    if (type == S_IFCHR)
        return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 ? 0 : errno;
    // Any other type is treated as a socket. bind is what creates the entry in the folder, and the
    // entry stays after the descriptor is closed.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0) return errno;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path) return ENAMETOOLONG;
    // strcpy also writes the terminating zero, which is why the length check above refuses a path
    // exactly as long as sun_path.
    std::strcpy(address.sun_path, path.c_str());
    const int bound = ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // The error number is saved before close, which may overwrite errno.
    const int error = bound == 0 ? 0 : errno;
    ::close(listener);
    return error;
}

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test.
// TestWithParam would bring in a second Test base.
class SpecialFileTest : public FolderTargetTest, public testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialFileTest, IsRefusedAndNothingIsReplaced) {
    WriteFile("hero.c", "earlier source");
    // An entry this system or user cannot create says nothing about the export, so the case is
    // skipped instead of failed.
    if (const int error = MakeSpecial(GetParam().type, folder_ / "hero.h"); error != 0) {
        GTEST_SKIP() << "cannot make a " << GetParam().kind << " here: " << std::strerror(error);
    }
    auto image = test::WorkedExample("hero");
    FolderTarget target(folder_);
    const ExportResult result = RunExport(image, "hero", CSource(), target);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.message,
              PathOf("hero.h") + "은(는) FIFO, 장치 또는 소켓이므로 파일로 바꿀 수 없습니다.");
    EXPECT_EQ(ReadFile("hero.c"), "earlier source");
    struct stat left {};
    // lstat inspects the entry without opening it. Opening a FIFO for reading could block until a
    // writer turned up.
    ASSERT_EQ(::lstat(PathOf("hero.h").c_str(), &left), 0);
    // S_IFMT strips the permission bits, leaving the type to compare with the one planted.
    EXPECT_EQ(left.st_mode & S_IFMT, GetParam().type);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"hero.c", "hero.h"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFileTest,
                         testing::Values(SpecialCase{"FIFO", S_IFIFO},
                                         SpecialCase{"socket", S_IFSOCK},
                                         SpecialCase{"device node", S_IFCHR}));

TEST_F(FolderTargetTest, FailedWriteKeepsEarlierFilesAndRemovesTemporaries) {
    WriteFile("hero.bin", "earlier binary");
    WriteFile("hero.pal", "earlier palette");
    // 256 x 256 one-byte pixels make 65,536 against a limit of 4096 bytes.
    auto image = test::PictureIndexed(
        256, 256, 8, [](int x, int) { return static_cast<std::uint8_t>(x); }, {}, "hero");
    // The .bin write fails midway.
    const ExportResult result = ExportWithSmallFiles(image, "hero", Binary());
    EXPECT_FALSE(result.written);
    // Checked twice: here against FileErrorText, which ties the message to EFBIG, and below
    // against the literal text, so that a change in FileErrorText itself also shows.
    EXPECT_EQ(result.message, FileErrorText(EFBIG, PathOf("hero.bin")));
    EXPECT_EQ(result.message, PathOf("hero.bin") + "이(가) 허용되는 최대 파일 크기를 넘습니다.");
    EXPECT_EQ(ReadFile("hero.bin"), "earlier binary");
    EXPECT_EQ(ReadFile("hero.pal"), "earlier palette");
    // No hero.map existed before, so none may appear now. The list would also show temporaries
    // that were left over.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"hero.bin", "hero.pal"}));
}

TEST_F(FolderTargetTest, FailedWriteOfAFormattingThreadsChunkKeepsTheEarlierFiles) {
    WriteFile("big.c", "earlier source");
    const auto image = test::Picture24(
        600, 400,
        [](int x, int y) {
            return test::Color{static_cast<std::uint8_t>(x), 0, static_cast<std::uint8_t>(y)};
        },
        "big");
    SourceImage copy = image;
    // The first chunk, written past the buffer, fails.
    const ExportResult result = ExportWithSmallFiles(copy, "big", CSource());
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.message, FileErrorText(EFBIG, PathOf("big.c")));
    EXPECT_EQ(ReadFile("big.c"), "earlier source");
    // big.h must be absent too: a header without its new source would be half an export.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"big.c"}));
}

// Chunks of text appended together go out in one call, or in a few when
// there are many; a limit reached part way fails the file like any write.
TEST_F(FolderTargetTest, BlocksAppendedTogetherLandInOrderOrFailTheFile) {
    std::vector<std::string> texts;
    std::string joined;
    for (std::size_t i = 0; i < 150; ++i) {
        // Lengths run 0, 40, up to 240 and repeat, so empty blocks are included, and the letter
        // changes from block to block so that a swap or loss shows. The 150 blocks hold 21 x 840 +
        // 0 + 40 + 80 = 17,760 characters, well past the 4096 used below.
        texts.push_back(std::string(i % 7 * 40, static_cast<char>('a' + i % 26)));
        joined += texts.back();
    }
    // Made after the loop, because a growing vector may move its strings and leave earlier views
    // dangling. The strings must outlive both uses of the views.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    {
        FolderTarget target(folder_);
        OutputFile& file = target.Create("blocks.c");
        // This text comes before the blocks and the tail after them, so blocks that bypassed
        // earlier buffered text would come out in the wrong order.
        file.Append("head ");
        file.AppendBlocks(views);
        file.Append(" tail");
        target.Commit();
    }
    EXPECT_EQ(ReadFile("blocks.c"), "head " + joined + " tail");

    WriteFile("small.c", "earlier");
    HandleSignalsForExports();
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Kept for checking after the limit is lifted, since a failed ASSERT returns from the test at
    // once. It stays empty if Commit does not throw, and the comparison below then fails.
    std::string failure;
    {
        FolderTarget target(folder_);
        // This call stands outside the try: a failed write is expected to surface at Commit, and
        // an exception thrown here would fail the test.
        target.Create("small.c").AppendBlocks(views);
        try {
            target.Commit();
        } catch (const Error& error) {
            failure = error.what();
        }
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(failure, FileErrorText(EFBIG, PathOf("small.c")));
    EXPECT_EQ(ReadFile("small.c"), "earlier");
}

TEST_F(FolderTargetTest, RenameFailingPartWayRestoresTheFilesAlreadyReplaced) {
    WriteFile("a.c", "earlier a");
    // Too long for a file name: only its rename fails, after a.c's.
    const std::string longName = std::string(300, 'n') + ".h";
    // The target outlives the final checks, so the rollback and the removal of temporaries must be
    // done by the failing Commit, not by the destructor.
    FolderTarget target(folder_);
    target.Create("a.c").Append("new a");
    // b.c has no earlier version, so undoing it means removing it, while undoing a.c means
    // bringing the old contents back.
    target.Create("b.c").Append("new b");
    target.Create(longName).Append("new header");
    try {
        target.Commit();
        // Reached only if Commit returns normally. FAIL records the failure and returns, so the
        // catch below does not see it.
        FAIL() << "commit of an impossible name succeeded";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), PathOf(longName) + "의 이름이나 경로가 너무 깁니다.");
    }
    EXPECT_EQ(ReadFile("a.c"), "earlier a");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.c"}));
}

TEST_F(FolderTargetTest, OverlongNameIsReportedAsTooLong) {
    const std::string name(300, 'n');
    // The export name is passed separately, so the picture can keep its default name.
    auto image = test::WorkedExample();
    FolderTarget target(folder_);
    const ExportResult result = RunExport(image, name, CSource(), target);
    EXPECT_FALSE(result.written);
    // With its extension the name is 302 bytes, past the usual limit of 255. The .c file is the
    // one reported.
    EXPECT_EQ(result.message, PathOf(name + ".c") + "의 이름이나 경로가 너무 깁니다.");
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FolderTargetTest, FileNamesWithAFolderAreRefused) {
    // The folder really exists, so sub/x.c could be created there if the name were not refused.
    fs::create_directory(folder_ / "sub");
    FolderTarget target(folder_);
    EXPECT_THROW(target.Create("sub/x.c"), Error);
    EXPECT_THROW(target.Create("../x.c"), Error);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"sub"}));
    EXPECT_TRUE(fs::is_empty(folder_ / "sub"));
}

TEST_F(FolderTargetTest, AbandonedTargetLeavesNoTemporaries) {
    {
        FolderTarget target(folder_);
        target.Create("a.c").Append("text");
        target.Create("a.h").Append(std::string(600000, 'y'));
        // Counted before any Commit: Create puts an entry in the folder at once, for the short
        // text as well as for the 600,000 bytes.
        EXPECT_EQ(Entries().size(), 2u);  // the two temporaries
    }
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FolderTargetTest, CommitErrorIsAKestrinError) {
    FolderTarget target(folder_);
    // Create is called after the folder exists and outside the try, so it must accept the name.
    // The refusal is expected from Commit, before which the output name is not touched.
    fs::create_directory(folder_ / "x.bin");
    target.Create("x.bin").Append("data");
    try {
        target.Commit();
        FAIL() << "commit over a folder succeeded";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), PathOf("x.bin") + "은(는) 파일이 아니라 폴더입니다.");
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"x.bin"}));
}

TEST_F(FolderTargetTest, TheSameNameCannotBeCreatedTwice) {
    FolderTarget target(folder_);
    target.Create("a.c").Append("first");
    // A repeated name is reported as std::logic_error, a mistake of the caller. The target stays
    // usable, and the first file keeps its text through the commit.
    EXPECT_THROW(target.Create("a.c"), std::logic_error);
    target.Commit();
    EXPECT_EQ(ReadFile("a.c"), "first");
}

struct PlantedModeCase {
    // Mode given to the old file, special bits included.
    mode_t planted;
    // Mode expected on its replacement, which is planted & 0777.
    mode_t kept;
};

// Prints in octal, so that a case reads like the mode in the table.
void PrintTo(const PlantedModeCase& c, std::ostream* os) {
    *os << std::oct << c.planted;
}

class PlantedModeTest : public FolderTargetTest,
                        public testing::WithParamInterface<PlantedModeCase> {};

TEST_P(PlantedModeTest, AReplacedFileKeepsOnlyItsPermissionBits) {
    WriteFile("hero.c", "planted");
    // Done after the contents are written, because writing to a file can clear its set-id bits.
    ASSERT_EQ(::chmod(PathOf("hero.c").c_str(), GetParam().planted), 0);
    auto image = test::WorkedExample("hero");
    FolderTarget target(folder_);
    ASSERT_TRUE(RunExport(image, "hero", CSource(), target).written);
    struct stat replaced {};
    ASSERT_EQ(::stat(PathOf("hero.c").c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, GetParam().kept);
    // Shows that the file was really replaced. An untouched file would keep its contents, and the
    // 0600 case would pass the mode check anyway.
    EXPECT_NE(ReadFile("hero.c"), "planted");
}

// The cases cover set-user-id, set-group-id, both together and the sticky bit, plus one plain mode
// that must pass through unchanged: 04755 becomes 0755, while 0600 stays 0600.
INSTANTIATE_TEST_SUITE_P(Modes, PlantedModeTest,
                         testing::Values(PlantedModeCase{04755, 0755}, PlantedModeCase{02750, 0750},
                                         PlantedModeCase{06777, 0777}, PlantedModeCase{01644, 0644},
                                         PlantedModeCase{0600, 0600}));

TEST_F(FolderTargetTest, ASymbolicLinkIsReplacedAndItsTargetLeftAlone) {
    // A second scratch folder puts the link's target outside the export folder, where nothing may
    // be written.
    const fixtures::ScratchFolder elsewhere;
    const fs::path victim = elsewhere / "passwd";
    std::ofstream(victim, std::ios::binary) << "not yours";
    // An unusual mode, so that copying it from the link's target to the new file, or changing it
    // on the target, would be noticed.
    ASSERT_EQ(::chmod(victim.c_str(), 04755), 0);
    fs::create_symlink(victim, folder_ / "hero.c");
    auto image = test::WorkedExample("hero");
    MemoryTarget memory;
    ASSERT_TRUE(RunExport(image, "hero", CSource(), memory).written);
    {
        FolderTarget target(folder_);
        ASSERT_TRUE(RunExport(image, "hero", CSource(), target).written);
    }
    struct stat replaced {};
    // lstat describes the name itself. stat would follow a surviving link and report a regular
    // file in either case.
    ASSERT_EQ(::lstat(PathOf("hero.c").c_str(), &replaced), 0);
    EXPECT_TRUE(S_ISREG(replaced.st_mode));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The new file gets the usual mode for new files, not the 04755 of the file the link pointed
    // to.
    EXPECT_EQ(replaced.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(ReadFile("hero.c"), memory.Contents("hero.c"));
    struct stat untouched {};
    ASSERT_EQ(::stat(victim.c_str(), &untouched), 0);
    EXPECT_EQ(untouched.st_mode & 07777, 04755u);
    EXPECT_EQ(fixtures::ReadWholeFile(victim), "not yours");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"hero.c", "hero.h"}));
}

// What a folder holds under a name before a commit sweeps it.
enum class Planted { File, LockedFile, Folder, Fifo, SymbolicLink };

struct SweepCase {
    // What the case stands for, shown in the test output.
    const char* reason;
    std::string name;
    Planted kind;
    // Whether the commit should remove the entry. If not, the name must still be there afterwards.
    bool removed;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
    *os << c.reason << " (" << c.name << ")";
}

class SweepTest : public FolderTargetTest, public testing::WithParamInterface<SweepCase> {
  protected:
    // Plants the entry; for a locked file, returns the descriptor that holds
    // the lock, as a live export's would.
    int Plant(const fs::path& elsewhere) const {
        // The name alone does not decide the outcome: the table plants the same name as a file, a
        // locked file, a folder and a FIFO.
        const SweepCase& c = GetParam();
        const fs::path path = folder_ / c.name;
        switch (c.kind) {
            case Planted::File:
                WriteFile(c.name, "left");
                return -1;
            case Planted::LockedFile: {
                WriteFile(c.name, "live");
                // A flock lock belongs to this opening of the file, so it also conflicts with a
                // sweep that opens the file anew in the same process. It lasts until the
                // descriptor is closed, which the caller must delay until after the commit.
                const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                if (descriptor < 0 || ::flock(descriptor, LOCK_EX) != 0) {
                    throw std::runtime_error("cannot lock " + path.string());
                }
                return descriptor;
            }
            case Planted::Folder:
                fs::create_directory(path);
                // Something inside the folder lets the test check that its contents survive as
                // well as its name.
                std::ofstream(path / "inside", std::ios::binary) << "inside";
                return -1;
            case Planted::Fifo:
                if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
                return -1;
            case Planted::SymbolicLink:
                std::ofstream(elsewhere, std::ios::binary) << "elsewhere";
                fs::create_symlink(elsewhere, path);
                return -1;
        }
        // The listed kinds return above, so this is reached only by a value outside the
        // enumeration.
        return -1;
    }
};

TEST_P(SweepTest, ACommitRemovesOnlyUnlockedFilesOfATemporarysExactForm) {
    const fixtures::ScratchFolder outside;
    const int lock = Plant(outside / "target");
    {
        FolderTarget target(folder_);
        // The commit needs a file of its own. The sweep is a side effect of committing it.
        target.Create("a.c").Append("new");
        target.Commit();
    }
    // Closing releases the lock, so this must come after the commit. A value of -1 means that
    // nothing was locked.
    if (lock >= 0) ::close(lock);
    std::vector<std::string> expected{"a.c"};
    if (!GetParam().removed) expected.push_back(GetParam().name);
    // Entries() sorts by byte value, which puts a name starting with a dot before a.c but one
    // starting with k after it, so the expected names are sorted the same way.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
    if (GetParam().kind == Planted::Folder && !GetParam().removed) {
        EXPECT_EQ(ReadFile(GetParam().name + "/inside"), "inside");
    }
    // Following the link would damage the file outside the folder even if the link itself was left
    // alone.
    if (GetParam().kind == Planted::SymbolicLink) {
        EXPECT_EQ(fixtures::ReadWholeFile(outside / "target"), "elsewhere");
    }
}

// A name is swept when it is .kestrin-, a process id without sign or leading zero, a dash and ten
// ASCII letters or digits, with an optional .old; it must also be an unlocked regular file. The
// refused names break one of these rules narrowly: abcdefgh plus a two-byte letter is ten bytes
// long, so counting bytes is not enough. Whether the process lives does not matter: names with
// this program's own id are swept too, unless locked.
INSTANTIATE_TEST_SUITE_P(
    Leftovers, SweepTest,
    testing::Values(
        SweepCase{"a killed export's file", ".kestrin-4242-abcdefghij", Planted::File, true},
        SweepCase{"an older file set aside", ".kestrin-4242-aZ09bY18cX.old", Planted::File, true},
        SweepCase{"process 1", ".kestrin-1-0123456789", Planted::File, true},
        SweepCase{"a name as this program makes them", NewTemporaryName(), Planted::File, true},
        SweepCase{"a live export's file, whatever its process id", ".kestrin-4242-abcdefghij",
                  Planted::LockedFile, false},
        SweepCase{"a locked aside", ".kestrin-4242-abcdefghij.old", Planted::LockedFile, false},
        SweepCase{"a folder", ".kestrin-4242-abcdefghij", Planted::Folder, false},
        SweepCase{"a named pipe", ".kestrin-4242-abcdefghij", Planted::Fifo, false},
        SweepCase{"a symbolic link", ".kestrin-4242-abcdefghij.old", Planted::SymbolicLink, false},
        SweepCase{"a file where locks fail", NewUnlockedTemporaryName(), Planted::File, false},
        SweepCase{"a user's notes", ".kestrin-123456789-notes", Planted::File, false},
        SweepCase{"an export named like a temporary", ".kestrin-4000000-logo.c", Planted::File,
                  false},
        SweepCase{"a leading zero", ".kestrin-0123-abcdefghij", Planted::File, false},
        SweepCase{"process 0", ".kestrin-0-abcdefghij", Planted::File, false},
        SweepCase{"a negative id", ".kestrin--1-abcdefghij", Planted::File, false},
        SweepCase{"no process id", ".kestrin-abcdefghij", Planted::File, false},
        SweepCase{"an id past any process", ".kestrin-99999999999999999999-abcdefghij",
                  Planted::File, false},
        SweepCase{"nine letters", ".kestrin-4242-abcdefghi", Planted::File, false},
        SweepCase{"eleven letters", ".kestrin-4242-abcdefghijk", Planted::File, false},
        SweepCase{"a letter outside the alphabet", ".kestrin-4242-abcd_fghij", Planted::File,
                  false},
        SweepCase{"a letter past ASCII", ".kestrin-4242-abcdefgh\xC3\xA9", Planted::File, false},
        SweepCase{"another suffix", ".kestrin-4242-abcdefghij.c", Planted::File, false},
        SweepCase{"set aside twice", ".kestrin-4242-abcdefghij.old.old", Planted::File, false},
        SweepCase{"not hidden", "kestrin-4242-abcdefghij", Planted::File, false},
        SweepCase{"a moved-aside file whose target is too long to name",
                  ".kestrin-4242-abcdefghij.kept", Planted::File, false},
        SweepCase{"moved aside from nothing", ".kestrin-4242-abcdefghij.was.", Planted::File,
                  false},
        SweepCase{"moved aside from a temporary",
                  ".kestrin-4242-abcdefghij.was..kestrin-1-abcdefghij", Planted::File, false},
        SweepCase{"a locked moved-aside file", ".kestrin-4242-abcdefghij.was.x.c",
                  Planted::LockedFile, false}));

// An older file moved aside by an export that was killed before its new file
// took the name: the sweep puts it back while the name is free, and removes
// it once the name holds a file again.
TEST_F(FolderTargetTest, ASweepPutsAMovedAsideFileBackWhereItsNameIsFree) {
    // The part after .was. is the name the file had, here x.c, which nothing holds.
    const std::string aside = ".kestrin-4242-abcdefghij.was.x.c";
    const std::string kept = ".kestrin-4243-abcdefghij.was.y.c";
    WriteFile(aside, "earlier x");
    WriteFile(kept, "earlier y");
    // y.c is taken again, so putting the older file back would destroy newer work. The older one
    // is dropped.
    WriteFile("y.c", "new y");
    {
        FolderTarget target(folder_);
        target.Create("a.c").Append("new");
        target.Commit();
    }
    // Both aside names are gone, one by moving back and one by removal.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.c", "x.c", "y.c"}));
    EXPECT_EQ(ReadFile("x.c"), "earlier x");
    EXPECT_EQ(ReadFile("y.c"), "new y");
}

TEST(TemporaryNames, AMovedAsideNameCarriesItsTargetWhereItFits) {
    const std::string temporary = NewTemporaryName();
    EXPECT_EQ(MovedAsideName(temporary, "ball.c"), temporary + ".was.ball.c");
    // The 5 is the length of .was., so the whole name is exactly NAME_MAX long. With process id
    // 4242 the temporary has 24 characters, and a NAME_MAX of 255 leaves 255 - 24 - 5 = 226 for
    // the target.
    const std::string longest(NAME_MAX - temporary.size() - 5, 'n');
    EXPECT_EQ(MovedAsideName(temporary, longest), temporary + ".was." + longest);
    // One character more no longer fits. The short .kept form does not carry the target, so a
    // sweep cannot tell where the file belongs and leaves it, as the table above expects.
    EXPECT_EQ(MovedAsideName(temporary, longest + "n"), temporary + ".kept");
}

TEST_F(FolderTargetTest, ALiveExportsFilesOutlastAnotherExportsCommit) {
    FolderTarget live(folder_);
    live.Create("live.c").Append(std::string(600000, 'l'));  // written out already
    // Short enough to be still in memory while its temporary is already in the folder, so the
    // other commit meets one filled and one unfilled file.
    live.Create("live.h").Append("held in the buffer");
    {
        FolderTarget other(folder_);
        other.Create("other.c").Append("other");
        // This commit sweeps the folder while the live target still holds its temporaries. If it
        // removed them, the commit below would have nothing to rename.
        other.Commit();
    }
    live.Commit();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"live.c", "live.h", "other.c"}));
    EXPECT_EQ(ReadFile("live.c"), std::string(600000, 'l'));
    EXPECT_EQ(ReadFile("live.h"), "held in the buffer");
}

// A sweep that finds a new file before its owner could lock it: the sweep
// holds its lock while it removes the name, and lets go after.
TEST_F(FolderTargetTest, ANewTemporaryRemovedBeforeItsLockIsTakenIsReportedLost) {
    const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::string name = NewTemporaryName();
    // Stands in for an export that has just created its temporary and not yet locked it. O_EXCL
    // makes sure that the file is new.
    const int owner = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(owner, 0);
    // A separate open gives the sweep its own lock. A duplicate of the owner's descriptor would
    // share one lock and never conflict.
    const int sweep = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
    // A shared lock is enough to hold off an exclusive one.
    ASSERT_EQ(::flock(sweep, LOCK_SH | LOCK_NB), 0);
    std::thread sweeper([&] {
        // The pause gives the call below time to meet the held lock. The name is then removed
        // before the lock is released, so whoever gets the lock next finds the name gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::unlinkat(folder, name.c_str(), 0);
        ::close(sweep);
    });
    // Having the lock is not enough: it is on a file without a name, which could never be renamed
    // into place.
    EXPECT_EQ(LockNewTemporary(folder, name, owner), TemporaryLock::Lost);
    // Joined before owner is closed, and before the variables the thread uses by reference go out
    // of scope.
    sweeper.join();
    ::close(owner);

    const std::string kept = NewTemporaryName();
    const int second =
        ::openat(folder, kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(second, 0);
    // With no sweep in the way the name still exists, and the descriptor keeps the lock.
    EXPECT_EQ(LockNewTemporary(folder, kept, second), TemporaryLock::Held);
    RemoveAbandonedTemporaries(folder);
    EXPECT_EQ(Entries(), std::vector<std::string>{kept});
    ::close(second);
    // The same file is removed now, because closing the descriptor dropped its lock. That is the
    // state a killed export leaves.
    RemoveAbandonedTemporaries(folder);
    EXPECT_TRUE(Entries().empty());
    ::close(folder);
}

TEST(TemporaryNames, AreNewEachTimeAndHidden) {
    const std::string name = NewTemporaryName();
    EXPECT_TRUE(name.starts_with(".kestrin-" + std::to_string(::getpid()) + "-")) << name;
    // The ten fixed characters, the digits of the process id and ten random places: 10 + 4 + 10 =
    // 24 for process 4242.
    EXPECT_EQ(name.size(),
              std::string(".kestrin--").size() + std::to_string(::getpid()).size() + 10);
    EXPECT_NE(NewTemporaryName(), name);
    // The suffix takes the name out of the form that a sweep removes. Where locks fail, a lock
    // could not show that the file is in use.
    EXPECT_TRUE(NewUnlockedTemporaryName().ends_with(".unlocked"));
}

struct ErrorCase {
    int errorNumber;
    const char* text;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << "errno " << c.errorNumber;
}

// Needs no folder, since the text is made from the number and path alone.
class FileErrorTextTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(FileErrorTextTest, NamesThePathInTheReasonsText) {
    EXPECT_EQ(FileErrorText(GetParam().errorNumber, "/out/hero.c"), GetParam().text);
}

// Several numbers share one text, such as ENOTDIR, EINVAL and ELOOP, while EPERM is worded
// differently from EACCES. The path is not always first: for EMFILE it stands mid-sentence. Error
// number 0 gives the text for an unknown error.
INSTANTIATE_TEST_SUITE_P(
    Reasons, FileErrorTextTest,
    testing::Values(
        ErrorCase{ENOENT, "/out/hero.c을(를) 찾을 수 없습니다."},
        ErrorCase{EACCES, "/out/hero.c 액세스가 거부되었습니다."},
        ErrorCase{EPERM, "/out/hero.c에 대해서는 이 작업이 허용되지 않습니다."},
        ErrorCase{EROFS, "/out/hero.c 액세스가 거부되었습니다."},
        ErrorCase{EISDIR, "/out/hero.c은(는) 파일이 아니라 폴더입니다."},
        ErrorCase{EXDEV, "/out/hero.c을(를) 다른 파일 시스템으로 옮기거나 연결할 수 없습니다."},
        ErrorCase{ENAMETOOLONG, "/out/hero.c의 이름이나 경로가 너무 깁니다."},
        ErrorCase{ENOTDIR, "/out/hero.c에 잘못된 경로가 있습니다."},
        ErrorCase{EINVAL, "/out/hero.c에 잘못된 경로가 있습니다."},
        ErrorCase{ELOOP, "/out/hero.c에 잘못된 경로가 있습니다."},
        ErrorCase{EMFILE, "열려 있는 파일이 너무 많아서 /out/hero.c을(를) 열 수 없습니다."},
        ErrorCase{ENFILE, "열려 있는 파일이 너무 많아서 /out/hero.c을(를) 열 수 없습니다."},
        ErrorCase{ENOSPC, "/out/hero.c을(를) 액세스하는 동안 디스크가 꽉 찼습니다."},
        ErrorCase{EDQUOT, "/out/hero.c을(를) 액세스하는 동안 디스크가 꽉 찼습니다."},
        ErrorCase{EIO,
                  "/out/hero.c을(를) 액세스하는 동안 하드웨어 입/출력(I/O) 오류가 보고되었습니다."},
        ErrorCase{EBADF, "잘못된 파일 핸들이 /out/hero.c과(와) 연결되어 있습니다."},
        ErrorCase{ESPIPE, "/out/hero.c에서 찾지 못했습니다."},
        ErrorCase{ETXTBSY, "/out/hero.c을(를) 액세스하는 동안 공유 위반이 발생했습니다."},
        ErrorCase{EBUSY, "/out/hero.c을(를) 액세스하는 동안 공유 위반이 발생했습니다."},
        ErrorCase{ENOLCK, "/out/hero.c을(를) 액세스하는 동안 잠금 위반이 발생했습니다."},
        ErrorCase{EDEADLK, "/out/hero.c을(를) 액세스하는 동안 잠금 위반이 발생했습니다."},
        ErrorCase{EFBIG, "/out/hero.c이(가) 허용되는 최대 파일 크기를 넘습니다."},
        ErrorCase{0, "/out/hero.c을(를) 액세스하는 동안 알 수 없는 오류가 발생했습니다."}));

TEST(FileErrorText, PathIsInsertedAsItStands) {
    // Percent signs in a path must not be read as placeholders, whether in printf style or
    // numbered like %1.
    EXPECT_EQ(FileErrorText(ENOENT, "%s 100%.c"), "%s 100%.c을(를) 찾을 수 없습니다.");
    EXPECT_EQ(SpecialFileText("%1.c"),
              "%1.c은(는) FIFO, 장치 또는 소켓이므로 파일로 바꿀 수 없습니다.");
}

}  // namespace
}  // namespace kestrin
