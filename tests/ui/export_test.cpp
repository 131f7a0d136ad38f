// SPDX-License-Identifier: MIT
// Whole conversions through the dialog: a scripted file choice, the options
// clicked, "Data Output", the message shown and the files written into the
// current folder, compared byte for byte with kestrin-cli's for the same
// picture and choices.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "ui/model/control_ids.h"
#include "ui_test_support.h"

namespace kestrin::ui::test {
namespace {

namespace ids = kestrin::ids;

struct CliRun {
    // Both fields are overwritten by RunCli. The -1 keeps a default-made value from passing for a
    // clean exit.
    int exitCode = -1;
    std::string standardOutput;
};

// Runs the tool to its end and hands back its exit code and standard output for the caller to
// judge. Only a failure to finish is reported here.
CliRun RunCli(const QStringList& arguments) {
    QProcess cli;
    cli.start(QStringLiteral(KESTRIN_CLI_PATH), arguments);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so need a
    // void function. The wait is in milliseconds, one minute, and it also gives false when the
    // program could not be started.
    EXPECT_TRUE(cli.waitForFinished(60000)) << "kestrin-cli did not finish";
    return CliRun{cli.exitCode(), cli.readAllStandardOutput().toStdString()};
}

// Green equals the index, so no two entries share a colour and a picked colour names exactly one
// entry: index 10 is (30, 10, 245) and index 2 is (6, 2, 253), the two transparent colours used in
// Cases().
std::vector<Rgb> Palette256() {
    std::vector<Rgb> palette;
    for (int i = 0; i < 256; ++i) {
        // The cast wraps red past 255: index 100 gives 300 - 256 = 44.
        palette.push_back(Rgb{static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i),
                              static_cast<std::uint8_t>(255 - i)});
    }
    return palette;
}

// One conversion described twice, as dialog actions and as command line options. Both descriptions
// must ask for the same thing, or the byte comparison fails for a reason that lies in the table.
struct ConversionCase {
    const char* reason;
    std::vector<std::uint8_t> picture;
    // Clicked in this order after the load.
    std::vector<int> clicks;
    // When empty, the transparent colour button is not clicked at all.
    std::optional<QColor> transparent;
    // When empty, the name box stays as the load left it, and the expected files are named after
    // hero.bmp.
    std::optional<std::string> nameBox;
    // Serves both sides: it must be the dialog's single message and, with a newline added, the
    // tool's whole output.
    std::string expectedMessage;
    // Compared element by element with the folder's listing, so the order counts and an unexpected
    // extra file fails too.
    std::vector<std::string> expectedFiles;
    // Holds the choices only. The test appends the output folder and the picture's path, which
    // differ from run to run.
    QStringList cliOptions;
};

std::vector<ConversionCase> Cases() {
    // 30 x 20 and 24 x 16: not square, and 30 * 3 bytes is not a multiple of 4.
    const auto colour = [](int x, int y) {
        // The largest values are 29 * 8 = 232, 19 * 12 = 228 and 31, so nothing wraps. Columns and
        // rows weigh differently, so a picture that comes out flipped or transposed has different
        // bytes.
        return Rgb{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 12),
                   static_cast<std::uint8_t>(x ^ y)};
    };
    const auto direct = Bmp24(30, 20, colour);
    // Pixel (0, 10) has index 10, so the transparent colour picked for this picture really occurs
    // in it.
    const auto sprite =
        BmpIndexed(16, 24, 8, Palette256(), [](int x, int y) { return x * 16 + y; });
    // The highest index is 23 + 3 * 15 = 68. Pixel (2, 0) has index 2, the entry picked as
    // transparent when this picture is made a sprite.
    const auto background =
        BmpIndexed(24, 16, 8, Palette256(), [](int x, int y) { return (x + 3 * y) % 256; });
    // A transparent colour is written twice in a row, in decimal for the dialog and in hexadecimal
    // for the tool: 30, 10, 245 is 1E0AF5. Rows without an output click expect C source from the
    // dialog, yet still pass "--format c" to the tool.
    return {
        {"24-bit C source, the default choices",
         direct,
         {},
         {},
         {},
         "hero.c와 hero.h으로 변환이 완료 되었습니다",
         {"hero.c", "hero.h"},
         {"--format", "c"}},
        {"24-bit C source of 32-bit words",
         direct,
         {ids::IDC_TRUECOLOR},
         {},
         {},
         "hero.c와 hero.h으로 변환이 완료 되었습니다",
         {"hero.c", "hero.h"},
         {"--format", "c", "--true-color"}},
        {"24-bit binary RGB565 under a new name",
         direct,
         {ids::IDC_OUT_BIN},
         {},
         "title",
         "title.bin으로 변환이 완료 되었습니다",
         {"title.bin"},
         {"--format", "bin", "--name", "title"}},
        {"24-bit binary triples",
         direct,
         {ids::IDC_OUT_BIN, ids::IDC_TRUECOLOR},
         {},
         {},
         "hero.bin으로 변환이 완료 되었습니다",
         {"hero.bin"},
         {"--format", "bin", "--true-color"}},
        {"8-bit sprite in binary with a transparent colour",
         sprite,
         {ids::IDC_OUT_BIN},
         QColor(30, 10, 245),
         {},
         "hero.bin\nhero.pal\n변환이 완료 되었습니다",
         {"hero.bin", "hero.pal"},
         {"--format", "bin", "--transparent", "1E0AF5"}},
        {"8-bit background in binary",
         background,
         {ids::IDC_OUT_BIN},
         {},
         {},
         "hero.bin\nhero.map\nhero.pal\n변환이 완료 되었습니다",
         {"hero.bin", "hero.map", "hero.pal"},
         {"--format", "bin"}},
        {"8-bit sprite made a background by hand, as C source",
         sprite,
         {ids::IDC_BACKGROUND},
         {},
         {},
         "hero.c와 hero.h으로 변환이 완료 되었습니다",
         {"hero.c", "hero.h"},
         {"--format", "c", "--kind", "background"}},
        {"8-bit background made a sprite by hand, as C source",
         background,
         {ids::IDC_SPRITE},
         QColor(6, 2, 253),
         {},
         "hero.c와 hero.h으로 변환이 완료 되었습니다",
         {"hero.c", "hero.h"},
         {"--format", "c", "--kind", "sprite", "--transparent", "0602FD"}},
    };
}

TEST(WholeConversion, WritesWhatTheCommandLineToolWritesAndSaysSo) {
    for (const ConversionCase& c : Cases()) {
        SCOPED_TRACE(c.reason);
        // The picture has a folder of its own, so the two output folders list nothing but what was
        // exported.
        fixtures::ScratchFolder pictures;
        fixtures::ScratchFolder dialogOutput;
        fixtures::ScratchFolder cliOutput;
        const std::filesystem::path picture = pictures.Path() / "hero.bmp";
        fixtures::WriteBytes(picture, c.picture);

        // Declared before the dialog that uses it, so it is destroyed after it.
        ScriptedModals modals;
        CKestrinDlg dialog(modals, nullptr);
        {
            // The dialog writes into the current folder, so this must be in place before the
            // export click. The tool is told its folder through --output-dir instead.
            const CurrentFolder output(dialogOutput.Path());
            RunDialog(dialog, [&] {
                // Queued before the click, because the load asks for its file while the click is
                // being handled.
                modals.fileChoices.push_back(picture.string());
                Click(dialog, ids::IDC_LOAD);
                for (const int control : c.clicks) Click(dialog, control);
                if (c.transparent) {
                    modals.colourChoices.push_back(*c.transparent);
                    Click(dialog, ids::IDC_TRANSPARENT);
                    // Cleared so that the comparison below sees the export's message alone.
                    modals.messages.clear();  // the palette warning
                }
                // Typed after the load, so that the name from the picture's file does not replace
                // it.
                if (c.nameBox) dialog.SetText(ids::IDC_NAME, *c.nameBox);
                Click(dialog, ids::IDC_OUTPUT);
            });
        }
        EXPECT_EQ(modals.messages, std::vector<std::string>{c.expectedMessage});
        EXPECT_EQ(FileNamesIn(dialogOutput.Path()), c.expectedFiles);

        QStringList arguments = c.cliOptions;
        arguments << "--output-dir" << QString::fromStdString(cliOutput.Path().string())
                  << QString::fromStdString(picture.string());
        const CliRun cli = RunCli(arguments);
        EXPECT_EQ(cli.exitCode, 0);
        EXPECT_EQ(cli.standardOutput, c.expectedMessage + "\n");
        // ASSERT, because the loop below reads these files by name. A failure here ends the whole
        // test, including the cases still to come.
        ASSERT_EQ(FileNamesIn(cliOutput.Path()), c.expectedFiles);
        for (const std::string& file : c.expectedFiles) {
            EXPECT_EQ(fixtures::ReadWholeFile(dialogOutput.Path() / file),
                      fixtures::ReadWholeFile(cliOutput.Path() / file))
                << file;
        }
    }
}

// Here the picture and the output share one folder, and the second export follows without a new
// load, so the dialog has to keep its picture and choices after exporting.
TEST(WholeConversion, AnExistingFileIsReplacedAndARepeatGivesTheSameBytes) {
    fixtures::ScratchFolder folder;
    const std::filesystem::path picture = folder.Path() / "hero.bmp";
    fixtures::WriteBytes(
        picture, Bmp24(9, 5, [](int x, int y) {
            return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 1};
        }));
    // Far longer than the 90 bytes of the new file, so writing over it without truncating would
    // leave a tail and fail the size check.
    fixtures::WriteBytes(folder.Path() / "hero.bin", std::vector<std::uint8_t>(5000, 0xAA));
    ScriptedModals modals;
    CKestrinDlg dialog(modals, nullptr);
    const CurrentFolder output(folder.Path());
    std::string first;
    RunDialog(dialog, [&] {
        modals.fileChoices.push_back(picture.string());
        Click(dialog, ids::IDC_LOAD);
        Click(dialog, ids::IDC_OUT_BIN);
        Click(dialog, ids::IDC_OUTPUT);
        // Read between the two exports, since the second one replaces the file.
        first = fixtures::ReadWholeFile(folder.Path() / "hero.bin");
        Click(dialog, ids::IDC_OUTPUT);
    });
    // Nine RGB565 words per row, five rows.
    EXPECT_EQ(first.size(), 9u * 5u * 2u);
    // An export that appended would give 180 bytes here.
    EXPECT_EQ(fixtures::ReadWholeFile(folder.Path() / "hero.bin"), first);
    EXPECT_EQ(modals.messages, std::vector<std::string>(2, "hero.bin으로 변환이 완료 되었습니다"));
}

// The messages pile up over the whole test, so the early check compares the full list and the
// later ones look at the last entry.
TEST(WholeConversion, RefusesUntilAPictureIsLoaded) {
    const std::string refusal = "그림부터 불러오시오!";
    fixtures::ScratchFolder folder;
    const std::filesystem::path picture = folder.Path() / "hero.bmp";
    fixtures::WriteBytes(picture, Bmp24(8, 8, [](int, int) { return Rgb{1, 2, 3}; }));
    ScriptedModals modals;
    CKestrinDlg dialog(modals, nullptr);
    const CurrentFolder output(folder.Path());
    RunDialog(dialog, [&] {
        // A typed name is no picture.
        dialog.SetText(ids::IDC_NAME, "typed");
        Click(dialog, ids::IDC_OUTPUT);
        // Neither is a cancelled first load.
        modals.fileChoices.push_back(std::nullopt);
        Click(dialog, ids::IDC_LOAD);
        Click(dialog, ids::IDC_OUTPUT);
        // One refusal for each output click; the cancelled load adds no message of its own.
        EXPECT_EQ(modals.messages, std::vector<std::string>(2, refusal));
        EXPECT_EQ(FileNamesIn(folder.Path()), std::vector<std::string>{"hero.bmp"});

        // An emptied name box exports files named by their extensions only,
        // and from then on every export refuses until the next load.
        modals.fileChoices.push_back(picture.string());
        Click(dialog, ids::IDC_LOAD);
        dialog.SetText(ids::IDC_NAME, "");
        Click(dialog, ids::IDC_OUTPUT);
        EXPECT_EQ(modals.messages.back(), ".c와 .h으로 변환이 완료 되었습니다");
        dialog.SetText(ids::IDC_NAME, "again");
        Click(dialog, ids::IDC_OUTPUT);
        // Typing a name again does not lift the refusal.
        EXPECT_EQ(modals.messages.back(), refusal);
        // There is no again.c or again.h, so the refused export wrote nothing. The extra
        // parentheses are needed because the preprocessor would take the commas inside the braces
        // as separators between macro arguments.
        EXPECT_EQ(FileNamesIn(folder.Path()), (std::vector<std::string>{".c", ".h", "hero.bmp"}));
    });
}

TEST(WholeConversion, CompressedAndNoOutputKindWriteNothing) {
    fixtures::ScratchFolder folder;
    const std::filesystem::path picture = folder.Path() / "hero.bmp";
    fixtures::WriteBytes(picture, Bmp24(8, 8, [](int, int) { return Rgb{1, 2, 3}; }));
    ScriptedModals modals;
    CKestrinDlg dialog(modals, nullptr);
    const CurrentFolder output(folder.Path());
    RunDialog(dialog, [&] {
        modals.fileChoices.push_back(picture.string());
        Click(dialog, ids::IDC_LOAD);
        Click(dialog, ids::IDC_OUT_PACKED);
        dialog.SetText(ids::IDC_NAME, "packed");
        Click(dialog, ids::IDC_OUTPUT);
        // Checked before the next step: the click stores the typed name in the image even though
        // this kind of output writes no file.
        EXPECT_EQ(dialog.Image().name, "packed") << "the name box is still taken";
        // Unchecks the only kind chosen, leaving none, which is the state the second message
        // answers.
        dialog.SetChecked(ids::IDC_OUT_PACKED, false);
        Click(dialog, ids::IDC_OUTPUT);
    });
    EXPECT_EQ(modals.messages,
              (std::vector<std::string>{"공사중.. ||orz.. 누가 나에게 박카스를... >_<",
                                        "ㅡ_ㅡa 무엇으로 출력할지 결정하지 않으면 곤란한데..."}));
    // Only the picture written at the start is left, so neither click created a file.
    EXPECT_EQ(FileNamesIn(folder.Path()), std::vector<std::string>{"hero.bmp"});
}

}  // namespace
}  // namespace kestrin::ui::test
