// SPDX-License-Identifier: MIT
// kestrin-cli's processes stopped, killed, racing one another and writing
// past their limits: every output name holds a complete file throughout, two
// exports of one name end as one set, and no temporaries outlive them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <random>

#include "bmp_fixtures.h"
#include "cli_process.h"
#include "core/files/export_target.h"
#include "core/picture/image_kind_guess.h"
#include "core/plan/export_command.h"
#include "core/support/error.h"
#include "input/picture_loader.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using fixtures::ScratchFolder;
using Files = std::map<std::string, std::string>;

using cli_process::Reap;
using cli_process::StartCli;

// Reap's result is dereferenced unchecked: this form has to deliver a status, unlike the polling
// Reap(child, false) used further down, which is empty while the child still runs.
int RunCliToEnd(const std::vector<std::string>& arguments) {
    return cli_process::ExitCode(*Reap(StartCli(arguments)));
}

// In large reads, so that the checks keep up with the exports.
std::optional<std::string> ReadIfThere(const fs::path& path) {
    // Reading goes through one descriptor, so the contents come from a single file even if another
    // one is renamed over the path meanwhile.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    std::string contents;
    std::size_t filled = 0;
    while (true) {
        // Each pass offers 1 MiB of room beyond what is filled. After a read of 1000 bytes, the
        // next pass grows the string to 1000 + 1048576, so short reads lose nothing.
        contents.resize(filled + (1 << 20));
        const ssize_t got = ::read(descriptor, contents.data() + filled, contents.size() - filled);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    // Cuts off the unused room; otherwise trailing zero bytes would make each comparison fail.
    contents.resize(filled);
    return contents;
}

// Picks out the exporter's unfinished files by their name prefix. The tests poll this to catch an
// export at work and call it again to see that nothing stayed behind.
std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".kestrin-")) names.push_back(name);
    }
    return names;
}

// Takes in every entry, temporaries included, so comparing the result with an expected set also
// proves that nothing extra is left.
Files FilesIn(const fs::path& folder) {
    Files files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = fixtures::ReadWholeFile(entry.path());
    }
    return files;
}

std::vector<std::string> Names(const Files& files) {
    std::vector<std::string> names;
    for (const auto& [name, contents] : files) names.push_back(name);
    return names;
}

// Pictures in two versions, so that every output file differs between them; and what the core
// writes for each under the name "out".
struct PicturePair {
    std::vector<std::string> options;
    std::array<std::string, 2> paths;
    // Expected contents by file name, indexed by version just like the paths.
    std::array<Files, 2> files;
};

PicturePair MakePictures(const fs::path& folder, bool binary, int side) {
    PicturePair pair;
    pair.options = {"--kind", "background"};
    if (binary) pair.options.insert(pair.options.end(), {"--format", "bin"});
    for (std::uint32_t version = 0; version < 2; ++version) {
        fixtures::BmpPicture picture;
        picture.width = side;
        // Heights apart, so that headers and maps differ too.
        picture.height = side + 8 * static_cast<int>(version);
        if (binary) {
            picture.bitsPerPixel = 8;
            picture.palette = fixtures::RampPalette(256);
            if (version == 1) std::reverse(picture.palette.begin(), picture.palette.end());
            picture.pixel = [version](int x, int y) {
                return static_cast<std::uint32_t>(x / 8 + y / 8 * 3 + x % 4) % 64 + version;
            };
        } else {
            picture.bitsPerPixel = 24;
            picture.pixel = [version](int x, int y) {
                return static_cast<std::uint32_t>(x * 0x010203 ^ y * 0x030201) + version * 0x40;
            };
        }
        const fs::path path = folder / ("version" + std::to_string(version) + ".bmp");
        fixtures::WriteBytes(path, fixtures::BuildPictureBmp(picture));
        pair.paths[version] = path.string();

        SourceImage image = LoadPicture(path.string(), LoadFormats::BmpOnly);
        ExportSettings settings;
        settings.outputKind = binary ? OutputKind::Binary : OutputKind::CSource;
        settings.imageKind = ImageKind::Background;
        settings.depth15Indicated = Depth15IndicatedFor(image.bitsPerPixel);
        MemoryTarget memory;
        if (!RunExport(image, "out", settings, memory).written) throw std::runtime_error("export");
        for (const std::string& name : memory.FileNames()) {
            pair.files[version][name] = memory.Contents(name);
        }
    }
    if (pair.files[0] == pair.files[1]) throw std::logic_error("the versions must differ");
    for (const auto& [name, contents] : pair.files[0]) {
        if (pair.files[1].at(name) == contents) throw std::logic_error(name + " must differ");
    }
    return pair;
}

std::vector<std::string> ExportArguments(const PicturePair& pair, int version,
                                         const fs::path& output) {
    std::vector<std::string> arguments = pair.options;
    arguments.insert(arguments.end(), {"--name", "out", "--output-dir", output.string(),
                                       pair.paths[static_cast<std::size_t>(version)]});
    return arguments;
}

// Empty when every output name holds one version's complete file; otherwise
// what is wrong.
std::string IncompleteNames(const PicturePair& pair, const fs::path& output) {
    // Each name is judged alone, so a mix of versions across the names is accepted: an export in
    // progress may have replaced some files and not yet others. Tests that need one consistent set
    // compare FilesIn instead.
    std::string problems;
    for (const auto& [name, contents] : pair.files[0]) {
        const std::optional<std::string> found = ReadIfThere(output / name);
        if (!found) {
            problems += name + " missing; ";
        } else if (*found != contents && *found != pair.files[1].at(name)) {
            problems += name + " holds " + std::to_string(found->size()) + " other bytes; ";
        }
    }
    return problems;
}

class CommitSafetyTest : public testing::TestWithParam<bool> {
  protected:
    const ScratchFolder pictures_;
    const ScratchFolder output_;
};

// GoogleTest allows only letters, digits and underscores in these names.
std::string FormatName(const testing::TestParamInfo<bool>& info) {
    return info.param ? "binary" : "csource";
}

// Exports alternate between the versions and are killed at random moments,
// while every name is read again and again.
TEST_P(CommitSafetyTest, NoMomentWithoutACompleteFile) {
    const PicturePair pair = MakePictures(pictures_.Path(), GetParam(), 256);
    ASSERT_EQ(RunCliToEnd(ExportArguments(pair, 0, output_.Path())), 0);
    // The timed export overwrites an existing set, as the exports in the rounds below do.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunCliToEnd(ExportArguments(pair, 1, output_.Path())), 0);
    const auto oneExport = std::chrono::steady_clock::now() - started;

    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        // The moment falls between 0 and 1.2 times the measured duration. If an export took 100
        // ms, kills would come up to 120 ms after this point, so some rounds can also finish
        // undisturbed. The fixed seed repeats the fractions, though not the exact timing.
        const auto killAt = std::chrono::steady_clock::now() +
                            oneExport * std::uniform_real_distribution<>(0.0, 1.2)(random);
        const pid_t child = StartCli(ExportArguments(pair, round % 2, output_.Path()));
        bool killed = false;
        // The exit status is ignored on purpose, as a killed and a finished export are both fine
        // here.
        while (!Reap(child, false)) {
            ASSERT_EQ(IncompleteNames(pair, output_.Path()), "")
                << "round " << round << ", during the export";
            if (!killed && std::chrono::steady_clock::now() >= killAt) {
                ::kill(child, SIGKILL);
                killed = true;
            }
        }
        // Checks once more after the child is gone, when the last poll may have missed its final
        // changes.
        ASSERT_EQ(IncompleteNames(pair, output_.Path()), "") << "round " << round;
    }
}

// Two processes export the two versions under one name at the same moment.
TEST_P(CommitSafetyTest, TwoExportsOfOneNameEndAsOneCompleteSet) {
    const PicturePair pair = MakePictures(pictures_.Path(), GetParam(), 64);
    for (int round = 0; round < 150; ++round) {
        const pid_t first = StartCli(ExportArguments(pair, 0, output_.Path()));
        // Started before the first is waited for, so that the two overlap. Both must succeed;
        // which one wins is left open.
        const pid_t second = StartCli(ExportArguments(pair, 1, output_.Path()));
        ASSERT_EQ(*Reap(first), 0);
        ASSERT_EQ(*Reap(second), 0);
        const Files files = FilesIn(output_.Path());
        ASSERT_TRUE(files == pair.files[0] || files == pair.files[1])
            << "round " << round << ": " << testing::PrintToString(Names(files));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CommitSafetyTest, testing::Bool(), FormatName);

// An export big enough to be caught with its temporaries in the folder.
class StoppedExportTest : public testing::Test {
  protected:
    void SetUp() override { pair_ = MakePictures(pictures_.Path(), false, 1536); }

    // Starts exporting version 1 over a completed version 0 and returns
    // once its temporaries are there.
    pid_t StartCaughtExport() {
        // Without a finished version 0, names not yet written by version 1 would count as missing.
        if (RunCliToEnd(ExportArguments(pair_, 0, output_.Path())) != 0) {
            throw std::runtime_error("the first export failed");
        }
        const pid_t child = StartCli(ExportArguments(pair_, 1, output_.Path()));
        while (Temporaries(output_.Path()).empty()) {
            // Keeps the loop from running forever when the export finishes between two looks at
            // the folder.
            if (Reap(child, false)) throw std::runtime_error("the export ended before it was seen");
        }
        return child;
    }

    const ScratchFolder pictures_;
    const ScratchFolder output_;
    PicturePair pair_;
};

class SignalTest : public StoppedExportTest, public testing::WithParamInterface<int> {};

TEST_P(SignalTest, ASignalMidExportLeavesNoTemporariesAndEndsTheProcessByIt) {
    const int signalNumber = GetParam();
    const pid_t child = StartCaughtExport();
    ASSERT_EQ(::kill(child, signalNumber), 0);
    const int status = *Reap(child);
    // A plain exit with an error code is not enough. A process that catches the signal to clean up
    // has to restore the default action and raise it again to end this way.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_EQ(Temporaries(output_.Path()), std::vector<std::string>{});
    EXPECT_EQ(IncompleteNames(pair_, output_.Path()), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& signal) {
                             // Gives the tests the names INT, TERM and HUP.
                             return std::string(sigabbrev_np(signal.param));
                         });

TEST_F(StoppedExportTest, AKilledExportsLeftoversGoWithTheNextExportIntoTheFolder) {
    const pid_t child = StartCaughtExport();
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    // Until it is reaped, a killed child remains a zombie and its process number stays in use.
    Reap(child);
    const std::vector<std::string> leftovers = Temporaries(output_.Path());
    ASSERT_FALSE(leftovers.empty());
    // The closing dash keeps process 123 from matching a file of process 1234.
    EXPECT_TRUE(leftovers.front().starts_with(".kestrin-" + std::to_string(child) + "-"))
        << leftovers.front();
    EXPECT_EQ(IncompleteNames(pair_, output_.Path()), "");

    const ScratchFolder small;
    const PicturePair other = MakePictures(small.Path(), true, 16);
    // No --name is passed, so this export does not write under "out" and the clean-up cannot
    // depend on reusing the same name.
    std::vector<std::string> arguments = other.options;
    arguments.insert(arguments.end(), {"--output-dir", output_.Path().string(), other.paths[0]});
    ASSERT_EQ(RunCliToEnd(arguments), 0);
    EXPECT_EQ(Temporaries(output_.Path()), std::vector<std::string>{});
}

// A 24-bit picture `side` pixels square at `path`, and the C source pair the
// core writes for it under its own name.
Files WritePicture(const fs::path& path, int side) {
    fixtures::BmpPicture picture;
    picture.width = side;
    picture.height = side;
    picture.bitsPerPixel = 24;
    picture.pixel = [](int x, int y) {
        return static_cast<std::uint32_t>(x * 0x010305 ^ y * 0x070301);
    };
    fixtures::WriteBytes(path, fixtures::BuildPictureBmp(picture));
    SourceImage image = LoadPicture(path.string(), LoadFormats::BmpOnly);
    ExportSettings settings;
    settings.imageKind = ImageKind::Background;
    MemoryTarget memory;
    if (!RunExport(image, image.name, settings, memory).written) {
        throw std::runtime_error("export");
    }
    Files files;
    for (const std::string& name : memory.FileNames()) files[name] = memory.Contents(name);
    return files;
}

struct CaughtRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs kestrin-cli to its end with standard error caught, and standard
// output too unless `streams` gives it a descriptor.
CaughtRun RunCaught(const std::vector<std::string>& arguments, cli_process::Streams streams) {
    const ScratchFolder caught;
    streams.outPath = (caught / "stdout").string();
    streams.errPath = (caught / "stderr").string();
    CaughtRun run;
    run.status = cli_process::ExitCode(*Reap(StartCli(arguments, streams)));
    if (streams.outDescriptor < 0) run.out = fixtures::ReadWholeFile(streams.outPath);
    run.err = fixtures::ReadWholeFile(streams.errPath);
    return run;
}

// Under `ulimit -f` a write past the limit ends the process by SIGXFSZ
// unless it is ignored: then the write fails, the file's export fails as
// any other, and the next FILE is converted.
TEST(ProcessLimits, AFileSizeLimitFailsTheBigFileAndTheNextIsConverted) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    const fs::path big = pictures / "big.bmp";
    const fs::path small = pictures / "small.bmp";
    const Files bigFiles = WritePicture(big, 512);
    const Files smallFiles = WritePicture(small, 16);
    // 256 blocks are 128 or 256 KiB, by the shell's block size.
    ASSERT_GT(bigFiles.at("big.c").size(), 256u * 1024);
    ASSERT_LT(smallFiles.at("small.c").size(), 128u * 1024);
    fixtures::WriteBytes(output / "big.c", {'o', 'l', 'd'});

    cli_process::Streams streams;
    streams.fileSizeBlocks = 256;
    const CaughtRun run = RunCaught({"--kind", "background", "--output-dir", output.Path().string(),
                                     big.string(), small.string()},
                                    streams);
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string errorStart = "kestrin-cli: " + big.string() + ": ";
    EXPECT_TRUE(run.err.starts_with(errorStart)) << run.err;
    EXPECT_NE(run.err.find((output / "big.c").string()), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "small.c와 small.h으로 변환이 완료 되었습니다\n");
    Files expected = smallFiles;
    expected["big.c"] = "old";
    const Files files = FilesIn(output.Path());
    EXPECT_EQ(Names(files), Names(expected));
    EXPECT_TRUE(files == expected);
}

// A closed standard output fails the report; every FILE is still converted
// and the older files' extra names still go.
TEST(ProcessLimits, AClosedStandardOutputConvertsEveryFileAndEndsWithStatus1) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    Files expected;
    std::vector<std::string> arguments{"--kind", "background", "--output-dir",
                                       output.Path().string()};
    for (const char* name : {"first", "second"}) {
        const fs::path picture = pictures / (std::string(name) + ".bmp");
        expected.merge(WritePicture(picture, 256));
        arguments.push_back(picture.string());
        // Older files, so that the commits keep them aside for a moment.
        fixtures::WriteBytes(output / (std::string(name) + ".c"), {'o', 'l', 'd'});
        fixtures::WriteBytes(output / (std::string(name) + ".h"), {'o', 'l', 'd'});
    }
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    cli_process::Streams streams;
    streams.outDescriptor = ends[1];
    const CaughtRun run = RunCaught(arguments, streams);
    ::close(ends[1]);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kestrin-cli: the report could not be written to standard output\n");
    const Files files = FilesIn(output.Path());
    EXPECT_EQ(Names(files), Names(expected));
    EXPECT_TRUE(files == expected);
}

// Starts `arguments`, found on the PATH, with its standard error into `errPath`.
pid_t StartProgram(std::vector<std::string> arguments, const std::string& errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0]);
    return child;
}

// A process id that no process here has, so that only a lock, not the id,
// can tell that a file under it is live.
pid_t UnusedProcessId() {
    for (pid_t id = 1000; id < 30000; ++id) {
        if (::kill(id, 0) != 0 && errno == ESRCH) return id;
    }
    throw std::runtime_error("no unused process id");
}

// An export in a PID namespace of its own, as in a container sharing the
// folder, beside exports from here into the same folder. Its process id is
// one that no process has here, and this test's own id means nothing there.
class PidNamespaceTest : public StoppedExportTest {
  protected:
    // Exit status 77: the namespace's next process id could not be chosen.
    pid_t StartNamespacedExport(pid_t id, const std::string& errPath) const {
        std::vector<std::string> arguments = {
            "unshare",
            "--pid",
            "--fork",
            "--mount-proc",
            "/bin/sh",
            "-c",
            "echo " + std::to_string(id - 1) +
                " > /proc/sys/kernel/ns_last_pid || exit 77; \"$0\" \"$@\"; exit $?",
            KESTRIN_CLI_PATH};
        for (const std::string& argument : ExportArguments(pair_, 0, output_.Path())) {
            arguments.push_back(argument);
        }
        return StartProgram(arguments, errPath);
    }
};

TEST_F(PidNamespaceTest, ExportsInTwoPidNamespacesKeepEachOthersFiles) {
    const std::string errPath = (pictures_ / "stderr").string();
    if (cli_process::ExitCode(*Reap(
            StartProgram({"unshare", "--pid", "--fork", "--mount-proc", "true"}, errPath))) != 0) {
        GTEST_SKIP() << "unshare --pid is not permitted here: " << fixtures::ReadWholeFile(errPath);
    }
    const pid_t id = UnusedProcessId();
    const std::string theirs = ".kestrin-" + std::to_string(id) + "-";
    bool caught = false;
    for (int round = 0; round < 8; ++round) {
        // Written before the other export starts and committed after it has
        // ended, so that the other's commit sweeps the folder while it is there.
        FolderTarget held(output_.Path());
        held.Create("held.txt").Append("round " + std::to_string(round));
        const pid_t child = StartNamespacedExport(id, errPath);
        int commits = 0;
        std::optional<int> status;
        while (!(status = Reap(child, false))) {
            for (const std::string& name : Temporaries(output_.Path())) {
                caught = caught || name.starts_with(theirs);
            }
            FolderTarget quick(output_.Path());
            quick.Create("quick.txt").Append(std::to_string(commits));
            ASSERT_NO_THROW(quick.Commit()) << "round " << round << ", commit " << commits;
            ++commits;
        }
        if (cli_process::ExitCode(*status) == 77) {
            GTEST_SKIP() << "the namespace's next process id cannot be set";
        }
        ASSERT_EQ(cli_process::ExitCode(*status), 0)
            << "round " << round << " after " << commits
            << " commits from here: " << fixtures::ReadWholeFile(errPath);
        ASSERT_NO_THROW(held.Commit()) << "round " << round;
        ASSERT_EQ(IncompleteNames(pair_, output_.Path()), "") << "round " << round;
        for (const auto& [name, contents] : pair_.files[0]) {
            ASSERT_EQ(ReadIfThere(output_.Path() / name), contents) << name;
        }
        EXPECT_EQ(fixtures::ReadWholeFile(output_.Path() / "held.txt"),
                  "round " + std::to_string(round));
    }
    EXPECT_TRUE(caught) << "the other export's files, under id " << id << ", were never seen";
    EXPECT_EQ(Temporaries(output_.Path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestrin
