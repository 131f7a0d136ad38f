// SPDX-License-Identifier: MIT
// Loading pictures into the dialog, the panel, the preview and the
// transparent-colour picker.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cerrno>

#include "core/files/file_error.h"
#include "ui/app_icon.h"
#include "ui/model/control_ids.h"
#include "ui_test_support.h"

namespace kestrin::ui::test {
namespace {

namespace ids = kestrin::ids;

const std::vector<int> kDepthRadios{ids::IDC_DEPTH15, ids::IDC_DEPTH8, ids::IDC_DEPTH4,
                                    ids::IDC_DEPTH2, ids::IDC_DEPTH1};

Rgb Gradient(int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
               static_cast<std::uint8_t>(x + y)};
}

std::vector<Rgb> Palette(int entries) {
    std::vector<Rgb> palette;
    for (int i = 0; i < entries; ++i) {
        palette.push_back(Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                              static_cast<std::uint8_t>(i * 3)});
    }
    return palette;
}

class DialogWithPictures : public ::testing::Test {
  protected:
    std::string Picture(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path path = folder.Path() / name;
        fixtures::WriteBytes(path, bytes);
        return path.string();
    }
    void Load(const std::optional<std::string>& path) {
        modals.fileChoices.push_back(path);
        Click(dialog, ids::IDC_LOAD);
    }

    fixtures::ScratchFolder folder;
    ScriptedModals modals;
    CKestrinDlg dialog{modals, nullptr};
};

TEST_F(DialogWithPictures, PanelShowsDepthAndGuessesTheKindFromTheWidth) {
    struct Case {
        const char* reason;
        int width;
        int height;
        int bitsPerPixel;
        std::optional<int> depthRadio;
        int kindRadio;
    };
    const std::vector<Case> cases{
        {"8-bit console screen is a background", 256, 192, 8, ids::IDC_DEPTH8, ids::IDC_BACKGROUND},
        {"4-bit 64 wide is a sprite", 64, 64, 4, ids::IDC_DEPTH4, ids::IDC_SPRITE},
        {"2-bit, odd width", 5, 3, 2, ids::IDC_DEPTH2, ids::IDC_BACKGROUND},
        {"1-bit 8 wide is a sprite whatever the height", 8, 40, 1, ids::IDC_DEPTH1,
         ids::IDC_SPRITE},
        {"24-bit shows the 15-bit radio", 32, 256, 24, ids::IDC_DEPTH15, ids::IDC_SPRITE},
        {"24-bit 128 wide is a background", 128, 128, 24, ids::IDC_DEPTH15, ids::IDC_BACKGROUND},
    };
    RunDialog(dialog, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.reason);
            const std::vector<std::uint8_t> bytes =
                c.bitsPerPixel == 24
                    ? Bmp24(c.width, c.height, Gradient)
                    : BmpIndexed(c.width, c.height, c.bitsPerPixel, Palette(1 << c.bitsPerPixel),
                                 [](int x, int y) { return x + y; });
            Load(Picture("pic.bmp", bytes));
            EXPECT_TRUE(modals.messages.empty()) << modals.messages.front();
            EXPECT_EQ(dialog.Text(ids::IDC_NAME), "pic");
            EXPECT_EQ(dialog.Text(ids::IDC_WIDTH_TEXT), std::to_string(c.width));
            EXPECT_EQ(dialog.Text(ids::IDC_HEIGHT_TEXT), std::to_string(c.height));
            EXPECT_EQ(dialog.Text(ids::IDC_DEPTH_TEXT), std::to_string(c.bitsPerPixel));
            for (const int radio : kDepthRadios) {
                EXPECT_EQ(dialog.IsChecked(radio), radio == c.depthRadio) << radio;
                EXPECT_FALSE(dialog.IsEnabled(radio));
            }
            EXPECT_TRUE(dialog.IsChecked(c.kindRadio));
            EXPECT_FALSE(dialog.IsChecked(c.kindRadio == ids::IDC_SPRITE ? ids::IDC_BACKGROUND
                                                                         : ids::IDC_SPRITE));
            EXPECT_TRUE(dialog.IsEnabled(ids::IDC_TRANSPARENT));
        }
    });
}

TEST_F(DialogWithPictures, ACancelledLoadDropsTheBuffersButKeepsPanelAndColourText) {
    const std::string path =
        Picture("hero.bmp", BmpIndexed(16, 16, 8, Palette(256), [](int x, int) { return x; }));
    RunDialog(dialog, [&] {
        Load(path);
        modals.colourChoices.push_back(QColor(1, 2, 3));
        Click(dialog, ids::IDC_TRANSPARENT);
        ASSERT_EQ(dialog.Text(ids::IDC_TRANS_TEXT), "R:1, G:2, B:3");
        Load(std::nullopt);
        EXPECT_FALSE(dialog.Image().pixels);
        EXPECT_FALSE(dialog.Image().palette);
        EXPECT_TRUE(dialog.Image().transparent.IsNone());
        EXPECT_EQ(dialog.Image().name, "hero");
        EXPECT_EQ(dialog.Text(ids::IDC_NAME), "hero");
        EXPECT_EQ(dialog.Text(ids::IDC_WIDTH_TEXT), "16");
        // The panel is refreshed only by a complete load.
        EXPECT_EQ(dialog.Text(ids::IDC_TRANS_TEXT), "R:1, G:2, B:3");
        EXPECT_FALSE(dialog.PreviewFrame().isNull()) << "the earlier preview stays";
    });
}

TEST_F(DialogWithPictures, AFileThatCannotBeLoadedIsReportedAndChangesNoPanel) {
    const std::string good = Picture("good.bmp", Bmp24(10, 10, Gradient));
    const std::string bad = Picture("bad.bmp", {'N', 'O', 'T', ' ', 'B', 'M', 'P'});
    const std::string missing = (folder.Path() / "missing.bmp").string();
    const std::string badText =
        bad + "은(는) BMP 파일이 아닙니다.\n파일이 BMP 서명(BM)으로 시작하지 않습니다.";
    const std::string missingText = FileErrorText(ENOENT, missing);
    RunDialog(dialog, [&] {
        Load(good);
        Load(bad);
        Load(missing);
        EXPECT_EQ(modals.messages, (std::vector<std::string>{badText, missingText}));
        EXPECT_EQ(dialog.Text(ids::IDC_NAME), "good");
        EXPECT_EQ(dialog.Text(ids::IDC_DEPTH_TEXT), "24");
        EXPECT_FALSE(dialog.Image().pixels);
    });
}

QColor PixelAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

TEST_F(DialogWithPictures, PreviewIsDrawnUnscaledAtTenTenAndNotClipped) {
    // Larger than the 450 x 380 preview area; non-square.
    const int width = 500;
    const int height = 420;
    const std::string large = Picture("large.bmp", Bmp24(width, height, Gradient));
    const std::string small = Picture("small.bmp", Bmp24(20, 12, [](int, int) {
                                          return Rgb{200, 10, 10};
                                      }));
    RunDialog(dialog, [&] {
        // Only the dialog's own painting is looked at.
        for (QWidget* control : dialog.ControlWidgets()) control->hide();
        const QColor background = PixelAt(dialog.grab().toImage(), 100, 100);

        Load(large);
        QImage shown = dialog.grab().toImage();
        for (const QPoint at : {QPoint(0, 0), QPoint(width - 1, 0), QPoint(0, height - 1),
                                QPoint(width - 1, height - 1), QPoint(123, 45), QPoint(461, 391)}) {
            const Rgb expected = Gradient(at.x(), at.y());
            EXPECT_EQ(PixelAt(shown, 10 + at.x(), 10 + at.y()),
                      QColor(expected.red, expected.green, expected.blue))
                << at.x() << "," << at.y();
        }
        EXPECT_EQ(PixelAt(shown, 9, 9), background);
        EXPECT_EQ(PixelAt(shown, 10 + width, 10 + height), background);

        Load(small);
        shown = dialog.grab().toImage();
        EXPECT_EQ(PixelAt(shown, 10, 10), QColor(200, 10, 10));
        EXPECT_EQ(PixelAt(shown, 10 + 19, 10 + 11), QColor(200, 10, 10));
        // No trace of the larger picture.
        EXPECT_EQ(PixelAt(shown, 10 + 20, 10), background);
        EXPECT_EQ(PixelAt(shown, 10 + 300, 10 + 300), background);
    });
}

// One past the last pixel of `colour` along row `y` and along column `x`.
QPoint FarEdgesOf(const QImage& shown, const QColor& colour, int x, int y) {
    QPoint edges(-1, -1);
    for (int across = 0; across < shown.width(); ++across) {
        if (shown.pixelColor(across, y) == colour) edges.setX(across + 1);
    }
    for (int down = 0; down < shown.height(); ++down) {
        if (shown.pixelColor(x, down) == colour) edges.setY(down + 1);
    }
    return edges;
}

// The lowest row of `area` in which anything but `background` is drawn.
int LowestInkIn(const QImage& shown, const QRect& area, const QColor& background) {
    int lowest = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (shown.pixelColor(x, y) != background) lowest = y;
        }
    }
    return lowest;
}

// The first and one past the last column of `area`, within rows `top` to its
// bottom, holding ink: a pixel well darker than `background`, as the thin grey
// line is, and unlike the faint fringe of a glyph's edge.
std::pair<int, int> DarkColumnsIn(const QImage& shown, const QRect& area, int top,
                                  const QColor& background) {
    std::pair<int, int> columns(-1, -1);
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = top; y <= area.bottom(); ++y) {
            if (qGray(shown.pixel(x, y)) + 48 < qGray(background.rgb())) {
                if (columns.first < 0) columns.first = x;
                columns.second = x + 1;
            }
        }
    }
    return columns;
}

TEST_F(DialogWithPictures, RulersEndWhereTheConsoleScreenAndThePreviewAreaEnd) {
    // Rows 32 to 35 of the template: a vertical ruler stands right of its
    // picture and runs down to the picture's bottom edge; a horizontal one
    // stands under it. The template itself places the outer pair a few units
    // off the 450 x 380 area: 4 units right of it, 4 and 6 units above its
    // bottom, which at 1.75 x 1.5 pixels per unit is 7, 6 and 9 pixels.
    // A horizontal ruler draws from its control's left edge, which the
    // template puts 4 and 2 pixels right of the picture's, to the vertical
    // ruler it turns into: at the console screen's edge and 7 pixels past
    // the preview area's.
    struct Frame {
        const char* what;
        int width;
        int height;
        std::size_t verticalRuler;
        std::size_t horizontalRuler;
        int tolerance;
        int lineStartsAfter;
        int lineEndsAfter;
    };
    const std::vector<Frame> frames{
        {"console screen", 256, 192, 34, 33, 2, 4, 0},
        {"preview area", 450, 380, 32, 31, 9, 2, 7},
    };
    const QColor colour(40, 160, 90);
    RunDialog(dialog, [&] {
        // Before a load, so that no picture lies under a ruler.
        const QImage bare = dialog.grab().toImage();
        const QColor background = bare.pixelColor(5, 5);
        for (const Frame& frame : frames) {
            SCOPED_TRACE(frame.what);
            Load(Picture("frame.bmp", Bmp24(frame.width, frame.height, [&](int, int) {
                             return Rgb{40, 160, 90};
                         })));
            const QImage shown = dialog.grab().toImage();
            const QPoint edges = FarEdgesOf(shown, colour, 12, 12);
            ASSERT_EQ(edges, QPoint(10 + frame.width, 10 + frame.height));
            const QRect vertical = dialog.ControlWidgets()[frame.verticalRuler]->geometry();
            const QRect horizontal = dialog.ControlWidgets()[frame.horizontalRuler]->geometry();
            EXPECT_NEAR(vertical.left(), edges.x(), frame.tolerance);
            EXPECT_NEAR(vertical.bottom() + 1, edges.y(), frame.tolerance);
            EXPECT_NEAR(horizontal.top(), edges.y(), frame.tolerance);
            // The ruler's characters run the whole height of its control, not
            // only as far as this font's lines stacked would reach.
            EXPECT_NEAR(LowestInkIn(shown, vertical, background) + 1, vertical.bottom() + 1, 2);
            // The horizontal line runs the picture's width, not only as far as
            // this font's characters would reach; the rows the vertical ruler
            // shares with it are left out.
            const auto [left, right] =
                DarkColumnsIn(bare, horizontal, vertical.bottom() + 1, background);
            EXPECT_NEAR(left, 10 + frame.lineStartsAfter, 2);
            EXPECT_NEAR(right, edges.x() + frame.lineEndsAfter, 2);
        }
    });
}

TEST_F(DialogWithPictures, PreviewIsMadeOnceAtLoadAndNotTouchedByOptionsOrExport) {
    const std::string path = Picture("hero.bmp", Bmp24(30, 20, Gradient));
    const CurrentFolder output(folder.Path());
    RunDialog(dialog, [&] {
        Load(path);
        const QImage frame = dialog.PreviewFrame();
        ASSERT_FALSE(frame.isNull());
        const uchar* const bits = frame.constBits();
        modals.colourChoices.push_back(QColor(9, 9, 9));
        Click(dialog, ids::IDC_TRANSPARENT);
        Click(dialog, ids::IDC_OUT_BIN);
        Click(dialog, ids::IDC_OUTPUT);
        dialog.repaint();
        EXPECT_EQ(dialog.PreviewFrame().constBits(), bits) << "no new frame per paint";
        EXPECT_EQ(dialog.PreviewFrame().size(), QSize(30, 20));
    });
}

TEST_F(DialogWithPictures, MinimisedDialogShowsItsIconCentred) {
    RunDialog(dialog, [&] {
        dialog.setWindowState(Qt::WindowMinimized);
        ASSERT_TRUE(dialog.isMinimized());
        const QImage shown = dialog.grab().toImage();
        const QImage icon = dialog.Icon().pixmap(32, 32).toImage();
        const int x = (dialog.width() - 32 + 1) / 2;
        const int y = (dialog.height() - 32 + 1) / 2;
        // The centre of the icon and an inner tile edge, against the icon itself.
        for (const QPoint at : {QPoint(16, 16), QPoint(8, 8), QPoint(3, 28)}) {
            EXPECT_EQ(PixelAt(shown, x + at.x(), y + at.y()), icon.pixelColor(at));
        }
        dialog.setWindowState(Qt::WindowNoState);
    });
}

TEST_F(DialogWithPictures, PickerWarnsOnceAndStartsAtPureGreen) {
    const std::string warning =
        "※주의!\n256팔레트가 아닌 255팔레트를 사용해야 합니다.\n"
        "포토샵등에서 255팔레트로 변환 후 사용하길 권장합니다.";
    RunDialog(dialog, [&] {
        modals.colourChoices = {QColor(10, 20, 30), QColor(255, 128, 0)};
        Click(dialog, ids::IDC_TRANSPARENT);
        EXPECT_EQ(modals.messages, std::vector<std::string>{warning});
        EXPECT_EQ(dialog.Text(ids::IDC_TRANS_TEXT), "R:10, G:20, B:30");
        EXPECT_EQ(dialog.Image().transparent, (TransparentColor{10, 20, 30}));

        Click(dialog, ids::IDC_TRANSPARENT);
        EXPECT_EQ(modals.messages.size(), 1u) << "the warning comes only once a run";
        EXPECT_EQ(dialog.Text(ids::IDC_TRANS_TEXT), "R:255, G:128, B:0");
        // Always at pure green, never at the colour stored.
        EXPECT_EQ(modals.colourDialogInitials,
                  (std::vector<QColor>{QColor(0, 255, 0), QColor(0, 255, 0)}));
    });
}

TEST_F(DialogWithPictures, PickerCancelKeepsTheColourAndBlackMeansNone) {
    RunDialog(dialog, [&] {
        modals.colourChoices = {QColor(1, 2, 3), std::nullopt, QColor(0, 0, 0)};
        Click(dialog, ids::IDC_TRANSPARENT);
        Click(dialog, ids::IDC_TRANSPARENT);
        EXPECT_EQ(dialog.Image().transparent, (TransparentColor{1, 2, 3})) << "Cancel keeps it";
        EXPECT_EQ(dialog.Text(ids::IDC_TRANS_TEXT), "R:1, G:2, B:3");
        Click(dialog, ids::IDC_TRANSPARENT);
        EXPECT_TRUE(dialog.Image().transparent.IsNone());
        EXPECT_EQ(dialog.Text(ids::IDC_TRANS_TEXT), "R:0, G:0, B:0");
    });
}

TEST_F(DialogWithPictures, AColourPickedBeforeAnyLoadIsResetByTheNextLoad) {
    const std::string path = Picture("hero.bmp", Bmp24(16, 16, Gradient));
    RunDialog(dialog, [&] {
        modals.colourChoices = {QColor(7, 7, 7)};
        Click(dialog, ids::IDC_TRANSPARENT);
        EXPECT_FALSE(dialog.Image().transparent.IsNone());
        Load(path);
        EXPECT_TRUE(dialog.Image().transparent.IsNone());
        EXPECT_EQ(dialog.Text(ids::IDC_TRANS_TEXT), "투명색 없음");
    });
}

}  // namespace
}  // namespace kestrin::ui::test
