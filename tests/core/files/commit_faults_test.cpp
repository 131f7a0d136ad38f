// SPDX-License-Identifier: MIT
// FolderTarget's commit on a file system that refuses renameat2's flags, as
// NFS, SMB and 9p do, with single calls failing as a full or failing disk
// makes them, and with signals arriving between them. Built with failing_calls.cpp; every
// FolderTargetTest in this program runs under the same refusal.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "core/files/export_target.h"
#include "core/files/file_error.h"
#include "core/files/stop_signals.h"
#include "core/support/error.h"
#include "failing_calls.h"
#include "scratch_folder_test.h"

namespace kestrin {
namespace {

using test::FaultScope;
using test::FolderCall;
using test::InjectedFault;

// Sets the refusal that holds for the whole program: an empty name matches any file and nth 0
// every call. Faults of a FaultScope are searched before it, which is how kSwapWorks, with error
// number 0, can lift it for one test.
class WithoutNoReplace : public testing::Environment {
  public:
    void SetUp() override { test::InjectFaults({{FolderCall::Renameat2, "", 0, EINVAL}}); }
    void TearDown() override { test::InjectFaults({}); }
};

// Initialising this constant registers the environment before main runs the tests; GoogleTest then
// owns and deletes it.
const auto* const environment = testing::AddGlobalTestEnvironment(new WithoutNoReplace);

// Lets renameat2 through, for the file systems that can swap two names.
const InjectedFault kSwapWorks{FolderCall::Renameat2, "", 0, 0};

// One commit that must fail and be undone completely.
struct FaultCase {
    const char* reason;
    // Order matters: the first fault that fires decides a call, so specific ones stand before
    // kSwapWorks.
    std::vector<InjectedFault> faults;
    // The file named by the error.
    const char* failing;
    // Must equal the error number injected for the failing call, as the expected message is built
    // from it.
    int errorNumber;
};

void PrintTo(const FaultCase& row, std::ostream* out) {
    *out << row.reason;
}

// Shares one commit among the tests below: two names with an older file and one free name, so that
// a single run meets both kinds.
class CommitFaults : public test::ScratchFolderTest {
  protected:
    // Commits new a.c, b.c and c.c over older a.c and b.c; returns the error.
    std::string CommitThree() const {
        WriteFile("a.c", "earlier a");
        WriteFile("b.c", "earlier b");
        // Destroyed before this function returns, so the callers' checks for leftovers see the
        // folder after the target's own cleanup.
        FolderTarget target(folder_);
        target.Create("a.c").Append("new a");
        target.Create("b.c").Append("new b");
        target.Create("c.c").Append("new c");
        try {
            target.Commit();
        } catch (const Error& error) {
            return error.what();
        }
        // Stands in for an error text, so that a commit that wrongly succeeds fails the comparison
        // of messages.
        return "(committed)";
    }
};

class CommitFaultTest : public CommitFaults, public testing::WithParamInterface<FaultCase> {};

TEST_P(CommitFaultTest, FailedStepRestoresEveryOlderFileAndLeavesNoTemporaries) {
    const FaultCase& row = GetParam();
    std::string message;
    {
        // Ends before the checks below, which then run under the program-wide refusal alone.
        const FaultScope faults(row.faults);
        message = CommitThree();
    }
    // The whole text is compared: an added sentence about a file left behind would fail here, so
    // the rollback must have succeeded too.
    EXPECT_EQ(message, FileErrorText(row.errorNumber, (folder_ / row.failing).string()));
    // Exactly these two: neither c.c, which had no older file, nor a hidden temporary may remain.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.c", "b.c"}));
    EXPECT_EQ(ReadFile("a.c"), "earlier a");
    EXPECT_EQ(ReadFile("b.c"), "earlier b");
}

// The rows cover three ways to replace a file. With kSwapWorks, renameat2 swaps names and plain
// renameat serves only the free name c.c. Without it, the older file is linked aside and call 1 on
// a name is the new file's rename. With linkat refused as well, call 1 on b.c moves the older file
// aside and call 2 brings the new one in; c.c's final rename is then its second call too.
INSTANTIATE_TEST_SUITE_P(
    Steps, CommitFaultTest,
    testing::Values(
        FaultCase{"the first swap fails: nothing is replaced",
                  {{FolderCall::Renameat2, "a.c", 1, EIO}, kSwapWorks},
                  "a.c",
                  EIO},
        FaultCase{"the second swap fails",
                  {{FolderCall::Renameat2, "b.c", 1, EACCES}, kSwapWorks},
                  "b.c",
                  EACCES},
        FaultCase{"after two swaps, the rename onto a free name fails",
                  {{FolderCall::Renameat, "c.c", 1, EXDEV}, kSwapWorks},
                  "c.c",
                  EXDEV},
        FaultCase{"no hard links, and the first older file cannot be moved aside: nothing is "
                  "replaced",
                  {{FolderCall::Linkat, "", 0, EPERM}, {FolderCall::Renameat, "a.c", 1, EACCES}},
                  "a.c",
                  EACCES},
        FaultCase{"no hard links: the second older file cannot be moved aside",
                  {{FolderCall::Linkat, "", 0, EPERM}, {FolderCall::Renameat, "b.c", 1, EIO}},
                  "b.c",
                  EIO},
        FaultCase{"no hard links: the new file cannot take the name its older file left",
                  {{FolderCall::Linkat, "", 0, EPERM}, {FolderCall::Renameat, "b.c", 2, ENOSPC}},
                  "b.c",
                  ENOSPC},
        FaultCase{
            "links unsupported: the last rename fails, onto a name without an older file",
            {{FolderCall::Linkat, "", 0, EOPNOTSUPP}, {FolderCall::Renameat, "c.c", 2, EXDEV}},
            "c.c",
            EXDEV},
        FaultCase{"the second older file cannot be kept",
                  {{FolderCall::Linkat, "b.c", 0, EIO}},
                  "b.c",
                  EIO},
        FaultCase{"the second rename fails", {{FolderCall::Renameat, "b.c", 1, EIO}}, "b.c", EIO},
        FaultCase{"the last rename fails, onto a name without an older file",
                  {{FolderCall::Renameat, "c.c", 1, EXDEV}},
                  "c.c",
                  EXDEV},
        FaultCase{"the disk fills as the last rename runs",
                  {{FolderCall::Renameat, "c.c", 1, ENOSPC}},
                  "c.c",
                  ENOSPC}));

// c.c's rename fails; putting b.c's older file back fails too.
struct RollbackCase {
    const char* reason;
    // Holds two failures in each row: the one that starts the rollback and the one that stops b.c
    // from going back.
    std::vector<InjectedFault> faults;
};

void PrintTo(const RollbackCase& row, std::ostream* out) {
    *out << row.reason;
}

class RollbackFaultTest : public CommitFaults, public testing::WithParamInterface<RollbackCase> {};

// The rollback must go on past the file it cannot restore, and the error must tell the user where
// that file's older content is.
TEST_P(RollbackFaultTest, RollbackThatCannotRestoreAFileSaysWhereItsOlderContentIs) {
    std::string message;
    {
        const FaultScope faults(GetParam().faults);
        message = CommitThree();
    }
    std::vector<std::string> entries = Entries();
    // An assertion, not an expectation, because the lines below index into the list.
    ASSERT_EQ(entries.size(), 3u);
    // A dot sorts before letters, so the hidden name comes first.
    const std::string aside = entries[0];
    EXPECT_TRUE(aside.starts_with(".kestrin-")) << aside;
    EXPECT_EQ(std::vector(entries.begin() + 1, entries.end()),
              (std::vector<std::string>{"a.c", "b.c"}));
    // The first failure, on c.c, stays the main error. The Korean text adds that b.c's earlier
    // content remains at the hidden name and should be moved elsewhere before the next export
    // deletes it.
    EXPECT_EQ(message, FileErrorText(EIO, (folder_ / "c.c").string()) + " " +
                           (folder_ / "b.c").string() + "의 이전 내용은 " +
                           (folder_ / aside).string() +
                           "에 남아 있습니다. 다음 내보내기에서 지워지기 전에 옮겨 두십시오.");
    EXPECT_EQ(ReadFile(aside), "earlier b");
    // The new file stays at b.c, since its older one could not be put back; a.c is restored all
    // the same.
    EXPECT_EQ(ReadFile("b.c"), "new b");
    EXPECT_EQ(ReadFile("a.c"), "earlier a");
}

// The call number that hits b.c's restore depends on the way taken. After linking, call 1 renames
// the new file in and call 2 restores. After swapping, the new file came in through renameat2, so
// the restore is the first renameat. After moving aside, calls 1 and 2 move the older file out and
// the new one in, so the restore is call 3.
INSTANTIATE_TEST_SUITE_P(
    Placements, RollbackFaultTest,
    testing::Values(
        RollbackCase{
            "linked, then renamed: c.c's rename fails, and b.c's older file stays aside",
            {{FolderCall::Renameat, "c.c", 1, EIO}, {FolderCall::Renameat, "b.c", 2, EIO}}},
        RollbackCase{"swapped: c.c's rename fails, and b.c's older file stays aside",
                     {{FolderCall::Renameat, "c.c", 1, EIO},
                      {FolderCall::Renameat, "b.c", 1, EIO},
                      kSwapWorks}},
        RollbackCase{"moved aside, then renamed: c.c's rename fails, and b.c's older file stays "
                     "aside",
                     {{FolderCall::Linkat, "", 0, EPERM},
                      {FolderCall::Renameat, "c.c", 2, EIO},
                      {FolderCall::Renameat, "b.c", 3, EIO}}}));

// One refused link must settle the matter for the whole commit.
TEST_F(CommitFaults, WithoutHardLinksOlderFilesAreMovedAsideAndLaterFilesGoStraightThere) {
    {
        // A second try at a link would fail the commit.
        const FaultScope faults(
            {{FolderCall::Linkat, "a.c", 1, EPERM}, {FolderCall::Linkat, "", 0, EIO}});
        // The link of a.c meets the first fault and gets EPERM, which is taken to mean that links
        // do not work here. A link tried for b.c would pass on to the second fault, and its EIO is
        // a real failure.
        EXPECT_EQ(CommitThree(), "(committed)");
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.c", "b.c", "c.c"}));
    EXPECT_EQ(ReadFile("a.c") + ReadFile("b.c") + ReadFile("c.c"), "new anew bnew c");
}

// What takes an output name while the commit runs, after its check.
enum class Planted { Folder, Fifo };

// Puts a folder holding one file, or a FIFO, in place of whatever is at `path`.
// Plain C calls: it runs inside a replaced call, which must not throw.
void Plant(Planted kind, const std::filesystem::path& path) {
    ::unlink(path.c_str());
    // The unlink's result is ignored on purpose: c.c is a free name, with nothing there to remove.
    if (kind == Planted::Fifo) {
        ::mkfifo(path.c_str(), 0644);
        return;
    }
    ::mkdir(path.c_str(), 0755);
    // Gives the folder content, so that the tests can tell that it was kept and not replaced by an
    // empty one.
    std::ofstream(path / "inside") << "kept";
}

// Something that is no regular file appears at an output name in the middle of the commit.
// Replacing it would destroy what another program put there.
struct LateEntryCase {
    const char* reason;
    // Which way the commit takes.
    std::vector<InjectedFault> way;
    // The call just before which the entry appears.
    InjectedFault trigger;
    // Both the name planted at and the name the error must give.
    const char* name;
    Planted kind;
};

void PrintTo(const LateEntryCase& row, std::ostream* out) {
    *out << row.reason;
}

class LateEntryTest : public CommitFaults, public testing::WithParamInterface<LateEntryCase> {
  protected:
    // The entry is still at its name, as planted.
    void ExpectPlanted() const {
        const LateEntryCase& row = GetParam();
        struct stat left {};
        // Uses lstat to look at the entry itself without opening it; opening a FIFO to read would
        // wait for a writer.
        ASSERT_EQ(::lstat(PathOf(row.name).c_str(), &left), 0);
        if (row.kind == Planted::Fifo) {
            EXPECT_TRUE(S_ISFIFO(left.st_mode));
        } else {
            EXPECT_TRUE(S_ISDIR(left.st_mode));
            EXPECT_EQ(ReadFile(std::string(row.name) + "/inside"), "kept");
        }
    }
};

// The commit must fail, leave the planted entry where it appeared and restore the other names.
TEST_P(LateEntryTest, IsRefusedAndEveryNameKeepsWhatItHeld) {
    const LateEntryCase& row = GetParam();
    // A copy, because the parameter is const and the action needs this fixture's folder, which is
    // not known when the rows are built.
    InjectedFault trigger = row.trigger;
    trigger.before = [&] { Plant(row.kind, folder_ / row.name); };
    // The trigger goes first so that it fires before the faults that choose the way. Its error
    // number is 0, so the call itself then goes ahead and meets the planted entry.
    std::vector<InjectedFault> faults{trigger};
    faults.insert(faults.end(), row.way.begin(), row.way.end());
    std::string message;
    {
        const FaultScope scope(faults);
        message = CommitThree();
    }
    const std::string path = PathOf(row.name);
    // A folder is reported with the system's own error for one, a FIFO with the separate text for
    // special files.
    EXPECT_EQ(message,
              row.kind == Planted::Folder ? FileErrorText(EISDIR, path) : SpecialFileText(path));
    // The planted name may be b.c, already listed, or the free name c.c. Sorting brings duplicates
    // together for unique, which leaves two names or three.
    std::vector<std::string> names{"a.c", "b.c", row.name};
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(Entries(), names);
    EXPECT_EQ(ReadFile("a.c"), "earlier a");
    // Where the entry was planted at b.c, Plant itself removed the older file, so there is none to
    // compare.
    if (std::string(row.name) != "b.c") {
        EXPECT_EQ(ReadFile("b.c"), "earlier b");
    }
    ExpectPlanted();
}

// Each trigger names the first call that touches the name in its way: the swap, the link, the move
// aside or, for the free c.c, the plain rename. An empty way leaves just the program-wide refusal,
// so older files are linked. Linux refuses hard links to folders but allows them to FIFOs, which
// is why those two rows take different paths.
INSTANTIATE_TEST_SUITE_P(
    Ways, LateEntryTest,
    testing::Values(LateEntryCase{"a folder swapped out of b.c is swapped back",
                                  {kSwapWorks},
                                  {FolderCall::Renameat2, "b.c", 1, 0},
                                  "b.c",
                                  Planted::Folder},
                    LateEntryCase{"a FIFO swapped out of b.c is swapped back",
                                  {kSwapWorks},
                                  {FolderCall::Renameat2, "b.c", 1, 0},
                                  "b.c",
                                  Planted::Fifo},
                    LateEntryCase{"a folder takes the free name c.c just before its rename",
                                  {kSwapWorks},
                                  {FolderCall::Renameat, "c.c", 1, 0},
                                  "c.c",
                                  Planted::Folder},
                    LateEntryCase{"a folder at b.c cannot be linked: it is moved aside and back",
                                  {},
                                  {FolderCall::Linkat, "b.c", 1, 0},
                                  "b.c",
                                  Planted::Folder},
                    LateEntryCase{"a FIFO linked from b.c loses its extra name",
                                  {},
                                  {FolderCall::Linkat, "b.c", 1, 0},
                                  "b.c",
                                  Planted::Fifo},
                    LateEntryCase{"without hard links, a folder moved aside from b.c goes back",
                                  {{FolderCall::Linkat, "", 0, EPERM}},
                                  {FolderCall::Renameat, "b.c", 1, 0},
                                  "b.c",
                                  Planted::Folder},
                    LateEntryCase{"without hard links, a FIFO moved aside from b.c goes back",
                                  {{FolderCall::Linkat, "", 0, EPERM}},
                                  {FolderCall::Renameat, "b.c", 1, 0},
                                  "b.c",
                                  Planted::Fifo}));

// Here the entry that appeared late is caught by the swap and then cannot go back, so it must be
// reported at its hidden name.
TEST_F(CommitFaults, FolderThatCannotBeSwappedBackIsNamedWhereItIs) {
    std::string message;
    {
        // The first swap of b.c fires the first fault, which plants the folder and lets the swap
        // run. That call never reaches the second fault, so the swap back is the first one it
        // counts, and it gets EIO. Swaps of other names fall through to kSwapWorks.
        const FaultScope faults({{FolderCall::Renameat2, "b.c", 1, 0, 0,
                                  [&] { Plant(Planted::Folder, folder_ / "b.c"); }},
                                 {FolderCall::Renameat2, "b.c", 1, EIO},
                                 kSwapWorks});
        message = CommitThree();
    }
    const std::vector<std::string> entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    const std::string aside = entries[0];
    EXPECT_EQ(std::vector(entries.begin() + 1, entries.end()),
              (std::vector<std::string>{"a.c", "b.c"}));
    // The error is still the one for finding a folder at b.c, followed by the sentence that says
    // where its content now is.
    EXPECT_EQ(message, FileErrorText(EISDIR, PathOf("b.c")) + " " + PathOf("b.c") +
                           "의 이전 내용은 " + PathOf(aside) +
                           "에 남아 있습니다. 다음 내보내기에서 지워지기 전에 옮겨 두십시오.");
    // The hidden name is the folder itself, moved there by the swap with its file inside.
    EXPECT_EQ(ReadFile(aside + "/inside"), "kept");
    EXPECT_EQ(ReadFile("b.c"), "new b");
    EXPECT_EQ(ReadFile("a.c"), "earlier a");
}

// Both names are free, so undoing the commit means deleting x.c, and that is the step that fails.
TEST_F(CommitFaults, RollbackThatCannotRemoveANewFileSaysItIsStillThere) {
    std::string message;
    {
        FolderTarget target(folder_);
        target.Create("x.c").Append("new x");
        target.Create("y.c").Append("new y");
        // Declared after the target and so destroyed before it: only the commit runs under these
        // faults, and the target's destructor can remove files again.
        const FaultScope faults(
            {{FolderCall::Renameat, "y.c", 1, EIO}, {FolderCall::Unlinkat, "x.c", 0, EACCES}});
        try {
            target.Commit();
        } catch (const Error& error) {
            message = error.what();
        }
    }
    // The Korean text adds that the file made this time is still at x.c.
    EXPECT_EQ(message, FileErrorText(EIO, (folder_ / "y.c").string()) + " " +
                           (folder_ / "x.c").string() + "에는 이번에 만든 파일이 남아 있습니다.");
    // y.c never got its name, and its temporary must be gone as well.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"x.c"}));
}

TEST_F(CommitFaults, OlderFilesThatCannotBeRemovedAfterwardsLeaveTheCommitStanding) {
    {
        // The older files' extra names stay behind, as leftovers of this process.
        const FaultScope faults({{FolderCall::Unlinkat, "", 0, EIO}});
        // The new files are all in place by then, so a failure to tidy up must not be reported as
        // a failed export.
        EXPECT_EQ(CommitThree(), "(committed)");
    }
    const std::vector<std::string> entries = Entries();
    // Two hidden names and the three outputs.
    ASSERT_EQ(entries.size(), 5u);
    // The hidden names sort before the outputs, but which of them holds which file is not fixed,
    // so the contents are sorted before comparing.
    std::vector<std::string> older{ReadFile(entries[0]), ReadFile(entries[1])};
    std::sort(older.begin(), older.end());
    EXPECT_EQ(older, (std::vector<std::string>{"earlier a", "earlier b"}));
    EXPECT_EQ(ReadFile("a.c") + ReadFile("b.c") + ReadFile("c.c"), "new anew bnew c");
}

// An export killed outright on a folder without swaps or links, while a
// name stands empty between its older file's move and the new file's rename:
// the next export's sweep puts the older file back, and removes the other
// older file, whose name holds its new file.
TEST_F(CommitFaults, AnOlderFileMovedAsideByAKilledExportGoesBackToItsName) {
    // The export runs in a child, so that it can stop dead while this process lives on to look at
    // the folder.
    const pid_t child = ::fork();
    if (child == 0) {
        // The first renameat on b.c moves the older file aside; the second would bring the new one
        // in, and the child ends just before it. _exit runs no destructors, so nothing is cleaned
        // up, as after a kill.
        const FaultScope faults({{FolderCall::Linkat, "", 0, EPERM},
                                 {FolderCall::Renameat, "b.c", 2, 0, 0, [] { ::_exit(0); }}});
        CommitThree();
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 0 comes only from the injected action. A commit that never made that second call
    // would end in status 1.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    // These two checks confirm the state the sweep has to repair: a.c already replaced and b.c's
    // name empty.
    ASSERT_EQ(ReadFile("a.c"), "new a");
    ASSERT_FALSE(std::filesystem::exists(folder_ / "b.c"));
    {
        // Writes neither a.c nor b.c, so whatever changes at those names is the work of the sweep.
        FolderTarget next(folder_);
        next.Create("z.c").Append("z");
        next.Commit();
    }
    // No hidden name is left: one older file went back to b.c, and a.c's was removed because a.c
    // holds its new file.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.c", "b.c", "z.c"}));
    EXPECT_EQ(ReadFile("a.c"), "new a");
    EXPECT_EQ(ReadFile("b.c"), "earlier b");
}

// A stop signal that arrives part way through a commit, in a child process
// set up as the programs are: the commit completes or rolls back, and only
// then does the signal end the process, with no temporary left behind and no
// older file lost.
struct SignalCase {
    const char* reason;
    std::vector<InjectedFault> faults;
    // The committing thread blocks the signal, so that another thread takes
    // it, as happens to a signal sent to the whole process.
    bool takenElsewhere;
    // The signal that must be reported as the cause of the child's end.
    int signalNumber;
    // Every visible file expected afterwards, with its content; a name not listed must not exist.
    std::map<std::string, std::string> files;
    // The contents of the hidden files left, each the only copy of an
    // older file.
    std::vector<std::string> kept;
};

void PrintTo(const SignalCase& row, std::ostream* out) {
    *out << row.reason;
}

const std::map<std::string, std::string> kAllNew{
    {"a.c", "new a"}, {"b.c", "new b"}, {"c.c", "new c"}};
// c.c is absent because it had no older file to go back to.
const std::map<std::string, std::string> kAllEarlier{{"a.c", "earlier a"}, {"b.c", "earlier b"}};

class SignalDuringCommitTest : public CommitFaults, public testing::WithParamInterface<SignalCase> {
  protected:
    // The child's wait status.
    int CommitThreeInAChild() const {
        // A child takes the signal's default end, which would otherwise stop the whole test
        // program.
        const pid_t child = ::fork();
        if (child == 0) {
            HandleSignalsForExports();
            if (GetParam().takenElsewhere) {
                // Started before the mask below is set: a new thread inherits its creator's mask,
                // so one started later would block the signals too and nobody would take them.
                std::thread([] {
                    while (true) ::pause();
                }).detach();
                sigset_t stopSignals;
                sigemptyset(&stopSignals);
                // Blocked in the committing thread alone, which leaves the paused thread as the
                // one that can receive them.
                for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
                    sigaddset(&stopSignals, signalNumber);
                }
                ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
            }
            const FaultScope faults(GetParam().faults);
            // The result is not used: the parent judges by the wait status and the folder. Going
            // on to _exit(0) means that no signal ended the child, which the test reports as a
            // failure.
            CommitThree();
            ::_exit(0);
        }
        // A child that never ends is killed, so that the test fails rather
        // than hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child still runs. After a SIGKILL the loop goes
        // on until the child is reaped, and the status then names SIGKILL, which no row expects.
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) ::kill(child, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return status;
    }
};

TEST_P(SignalDuringCommitTest, TheCommitEndsWholeBeforeTheSignalEndsTheProcess) {
    const SignalCase& row = GetParam();
    const int status = CommitThreeInAChild();
    // An ordinary exit is a failure even with the right files: the process must end by the signal,
    // so that its parent can see why.
    ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
    EXPECT_EQ(WTERMSIG(status), row.signalNumber);
    std::map<std::string, std::string> files;
    std::vector<std::string> kept;
    for (const std::string& name : Entries()) {
        // Hidden names differ from run to run, so only their contents are compared; the visible
        // files are compared by name and content.
        if (name.starts_with(".kestrin-")) {
            kept.push_back(ReadFile(name));
        } else {
            files[name] = ReadFile(name);
        }
    }
    EXPECT_EQ(files, row.files);
    EXPECT_EQ(kept, row.kept);
}

// Where c.c's rename is given EIO, the commit must roll back; in the other rows the faults carry
// no error for the new files' renames or swaps, so all three new files are expected. In the last
// row the new files come in by swaps, so the first renameat on b.c is its restore; that fails, and
// the older content must survive under a hidden name.
INSTANTIATE_TEST_SUITE_P(
    Moments, SignalDuringCommitTest,
    testing::Values(SignalCase{"swapped: SIGTERM as b.c's turn comes",
                               {{FolderCall::Renameat2, "b.c", 1, 0, SIGTERM}, kSwapWorks},
                               false,
                               SIGTERM,
                               kAllNew,
                               {}},
                    SignalCase{"linked, then renamed: SIGINT as b.c's rename comes",
                               {{FolderCall::Renameat, "b.c", 1, 0, SIGINT}},
                               false,
                               SIGINT,
                               kAllNew,
                               {}},
                    SignalCase{"swapped: SIGHUP, taken by another thread, as b.c's turn comes",
                               {{FolderCall::Renameat2, "b.c", 1, 0, SIGHUP}, kSwapWorks},
                               true,
                               SIGHUP,
                               kAllNew,
                               {}},
                    SignalCase{"moved aside: SIGTERM while b.c's name stands empty",
                               {{FolderCall::Linkat, "", 0, EPERM},
                                {FolderCall::Renameat, "b.c", 2, 0, SIGTERM}},
                               false,
                               SIGTERM,
                               kAllNew,
                               {}},
                    SignalCase{"SIGTERM as c.c's rename fails: the rollback is done first",
                               {{FolderCall::Renameat, "c.c", 1, EIO, SIGTERM}, kSwapWorks},
                               false,
                               SIGTERM,
                               kAllEarlier,
                               {}},
                    SignalCase{
                        "SIGTERM, taken by another thread, as c.c's rename fails and b.c's older "
                        "file cannot go back: it stays aside",
                        {{FolderCall::Renameat, "c.c", 1, EIO, SIGTERM},
                         {FolderCall::Renameat, "b.c", 1, EIO},
                         kSwapWorks},
                        true,
                        SIGTERM,
                        {{"a.c", "earlier a"}, {"b.c", "new b"}},
                        {"earlier b"}}));

// Where a new file cannot be locked (NFS without its lock service), nothing
// could show a later export that the file is still being written.
class UnlockableTemporaryTest : public CommitFaults, public testing::WithParamInterface<int> {};

// Two exports share the folder here, and the second one's commit must not take the first one's
// unfinished files for leftovers.
TEST_P(UnlockableTemporaryTest, TheExportGoesOnUnderNamesThatNoSweepRemoves) {
    FolderTarget live(folder_);
    {
        // Only the first file's lock fails; the target then tries no more.
        const FaultScope faults({{FolderCall::Flock, "", 1, GetParam()}});
        live.Create("a.c").Append("new a");
    }
    // Created after the faults have ended, yet its temporary must carry the same suffix as the
    // first one's.
    live.Create("b.c").Append("new b");
    std::vector<std::string> temporaries = Entries();
    ASSERT_EQ(temporaries.size(), 2u);
    for (const std::string& name : temporaries) {
        // The suffix sets these names apart from the other hidden ones, and so tells a sweep to
        // leave them alone.
        EXPECT_TRUE(name.starts_with(".kestrin-") && name.ends_with(".unlocked")) << name;
    }
    {
        // A complete export by a second target while the first is still open, which gives its
        // sweep the chance to remove the two temporaries.
        FolderTarget other(folder_);
        other.Create("other.c").Append("other");
        other.Commit();
    }
    // Appended at the end because it sorts after the hidden names, which keeps the expected list
    // in order.
    temporaries.push_back("other.c");
    EXPECT_EQ(Entries(), temporaries);
    // The suffix belongs to the temporaries only: the commit still brings both files to their
    // proper names.
    live.Commit();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.c", "b.c", "other.c"}));
    EXPECT_EQ(ReadFile("a.c") + ReadFile("b.c"), "new anew b");
}

INSTANTIATE_TEST_SUITE_P(LockErrors, UnlockableTemporaryTest,
                         testing::Values(ENOLCK, EOPNOTSUPP, EINVAL),
                         [](const testing::TestParamInfo<int>& error) {
                             // Names each test after its error constant, such as ENOLCK, which is
                             // readable and uses only characters that GoogleTest accepts in a
                             // name.
                             return std::string(strerrorname_np(error.param));
                         });

}  // namespace
}  // namespace kestrin
