// SPDX-License-Identifier: MIT
#include "cli/depfile.h"

#include <gtest/gtest.h>

#include "core/support/error.h"
#include "scratch_files.h"

namespace kestrin::cli {
namespace {

// One row of the rule table: the outputs and inputs are added in the order given, and rule is the
// exact text expected back, final newline included.
struct RuleCase {
    const char* reason;
    std::vector<std::string> outputs;
    std::vector<std::string> inputs;
    const char* rule;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing row is named by its
// reason.
void PrintTo(const RuleCase& row, std::ostream* out) {
    *out << row.reason;
}

class MakeRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MakeRuleTest, EscapesAsMakeReadsIt) {
    Dependencies dependencies;
    for (const std::string& output : GetParam().outputs) dependencies.AddOutput(output);
    for (const std::string& input : GetParam().inputs) dependencies.AddInput(input);
    EXPECT_EQ(MakeRule(dependencies), GetParam().rule);
}

// In the last row the output's one backslash stands before a space, so it is doubled and the
// space's own escape makes three. The two before the hash become four plus one, while the one in
// c\d.png precedes nothing escaped and stays single.
INSTANTIATE_TEST_SUITE_P(
    Rules, MakeRuleTest,
    ::testing::Values(
        RuleCase{"every output against every input, one input a line",
                 {"gfx/ball.c", "gfx/ball.h"},
                 {"assets.toml", "art/ball.png"},
                 "gfx/ball.c gfx/ball.h: \\\n  assets.toml \\\n  art/ball.png\n"},
        RuleCase{"a path given twice is named once",
                 {"a.bin", "a.pal", "a.bin"},
                 {"a.png", "a.png"},
                 "a.bin a.pal: \\\n  a.png\n"},
        RuleCase{"a space and a hash take a backslash",
                 {"my gfx/ball #2.c"},
                 {"art/ball #2.png"},
                 "my\\ gfx/ball\\ \\#2.c: \\\n  art/ball\\ \\#2.png\n"},
        RuleCase{"a dollar sign is doubled", {"$x.c"}, {"a$$.png"}, "$$x.c: \\\n  a$$$$.png\n"},
        RuleCase{"backslashes before an escaped space are doubled, others kept",
                 {"a\\ b.c"},
                 {"c\\d.png", "e\\\\#.png"},
                 "a\\\\\\ b.c: \\\n  c\\d.png \\\n  e\\\\\\\\\\#.png\n"}));

TEST(MakeRuleTest, RefusesWhatMakeCannotRead) {
    for (const char* path : {"a\nb.png", "a\rb.png", "a\tb.png"}) {
        Dependencies dependencies;
        dependencies.AddOutput("a.c");
        dependencies.AddInput(path);
        try {
            MakeRule(dependencies);
            // Unlike FAIL, this does not leave the test, so the remaining paths are still tried.
            ADD_FAILURE() << "wrote a rule for " << path;
        } catch (const Error& failure) {
            EXPECT_EQ(failure.Kind(), ErrorKind::Unsupported);
            EXPECT_EQ(std::string(failure.what()),
                      std::string("a dependency file cannot name a path with a tab or a line "
                                  "break: ") +
                          path);
        }
    }
}

TEST(RecordingTargetTest, NamesEachFileInItsFolderAndHandsItOn) {
    MemoryTarget memory;
    RecordingTarget inFolder(memory, "build/gfx");
    inFolder.Create("ball.c").Append("int x;");
    // Nothing is appended here, yet the file must still be listed in Paths.
    inFolder.Create("ball.h");
    inFolder.Commit();
    EXPECT_TRUE(memory.Committed());
    // The wrapped target keeps the bare name; the folder is joined only in the recorded paths.
    EXPECT_EQ(memory.Contents("ball.c"), "int x;");
    EXPECT_EQ(inFolder.Paths(), (std::vector<std::string>{"build/gfx/ball.c", "build/gfx/ball.h"}));

    MemoryTarget here;
    // A folder of "." adds no prefix: the path is ball.c, not ./ball.c.
    RecordingTarget inCurrentFolder(here, ".");
    inCurrentFolder.Create("ball.c");
    EXPECT_EQ(inCurrentFolder.Paths(), std::vector<std::string>{"ball.c"});
}

TEST(WriteWholeFileTest, ReplacesTheFileWholeAndLeavesNoTemporary) {
    const fixtures::ScratchFolder folder;
    const std::string path = (folder / "deps.d").string();
    // Puts a file in place first, so that the second write has to replace it.
    WriteWholeFile(path, "old: rule\n");
    WriteWholeFile(path, "a.c: a.png\n");
    EXPECT_EQ(fixtures::ReadWholeFile(path), "a.c: a.png\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // A temporary left beside the file would show up as a second name.
    EXPECT_EQ(names, std::vector<std::string>{"deps.d"});
}

TEST(WriteWholeFileTest, AMissingFolderIsAnError) {
    const fixtures::ScratchFolder folder;
    // The scratch folder exists but its subfolder none does not, and the write must throw.
    EXPECT_THROW(WriteWholeFile((folder / "none/deps.d").string(), "a.c: a.png\n"), Error);
}

}  // namespace
}  // namespace kestrin::cli
