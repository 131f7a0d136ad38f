// SPDX-License-Identifier: MIT
// The main dialog as it stands after start: its controls built from the
// template, their places in dialog units, states, focus and tab order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <ostream>

#include "ui/dialog_units.h"
#include "ui/model/control_ids.h"
#include "ui/template_widgets.h"
#include "ui_test_support.h"

// Rectangles in failure messages as x,y wxh.
void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace kestrin::ui::test {
namespace {

namespace ids = kestrin::ids;

// Tries the caption-bearing widget classes in turn, since Qt gives them no common accessor: a
// group box has a title, the others a text. The result is UTF-8, so it compares byte for byte with
// a template caption. A widget of another class, or a null pointer, falls through the casts and
// gives an empty string.
std::string CaptionOf(const QWidget* widget) {
    if (const auto* box = dynamic_cast<const QGroupBox*>(widget)) return box->title().toStdString();
    if (const auto* label = dynamic_cast<const StaticText*>(widget)) {
        return label->text().toStdString();
    }
    if (const auto* button = dynamic_cast<const QAbstractButton*>(widget)) {
        return button->text().toStdString();
    }
    if (const auto* edit = dynamic_cast<const QLineEdit*>(widget))
        return edit->text().toStdString();
    return {};
}

// Counts matches that do not overlap by resuming the search `piece.size()` bytes past the last
// hit. Sizes are bytes, not characters: a box-drawing character takes three bytes in UTF-8 and is
// stepped over whole. `piece` must not be empty, because an empty match would never move the
// search forward.
int Count(const std::string& text, std::string_view piece) {
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size())) {
        ++count;
    }
    return count;
}

TEST(DialogTemplate, HoldsThe38ControlsWithThreeRadioGroups) {
    const DialogTemplate& main = MainDialogTemplate();
    EXPECT_EQ(main.controls.size(), 38u);
    EXPECT_EQ(main.width, 411);
    EXPECT_EQ(main.height, 303);
    // The comparison is strict about order, both of the groups and of the ids within a group, so
    // moving a radio in the template shows up here as well as adding or dropping one.
    const std::vector<std::vector<int>> expected{
        {ids::IDC_DEPTH15, ids::IDC_DEPTH8, ids::IDC_DEPTH4, ids::IDC_DEPTH2, ids::IDC_DEPTH1},
        {ids::IDC_OUT_C, ids::IDC_OUT_BIN, ids::IDC_OUT_PACKED},
        {ids::IDC_SPRITE, ids::IDC_BACKGROUND},
    };
    EXPECT_EQ(RadioGroupsOf(main), expected);
}

TEST(DialogTemplate, TextsWithinAUnitOfEachOtherShareTheLowestTop) {
    struct Row {
        const char* what;
        std::size_t row;
        int top;
    };
    const std::vector<Row> rows{
        {"the depth value, set a unit above its label and unit", 23, 64},
        {"the depth label", 22, 64},
        {"\"Bit\"", 24, 64},
        {"the width value, level with its label", 20, 43},
        {"a push button keeps its own top", 5, 40},
        {"the colour text, two lines high, keeps its own top", 37, 232},
        {"a column ruler keeps its own top", 33, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The table counts rows from 1, while TextLineTop takes an index from 0, hence the
        // subtraction: row 23 is `controls[22]`.
        EXPECT_EQ(TextLineTop(MainDialogTemplate(), row.row - 1), row.top);
    }
    // Tops a unit apart chain into one line; two units apart they do not.
    const std::vector<ControlTemplate> chain{
        {kUnaddressed, ControlKind::StaticLeft, "a", {0, 10, 20, 8}, kGroup},
        {kUnaddressed, ControlKind::StaticRight, "b", {30, 11, 20, 8}, kGroup},
        {kUnaddressed, ControlKind::StaticCentred, "c", {60, 12, 20, 8}, kGroup},
        {kUnaddressed, ControlKind::StaticLeft, "d", {90, 14, 20, 8}, kGroup},
        {kUnaddressed, ControlKind::AutoRadio, "e", {0, 13, 20, 8}, kNoStyle},
    };
    // A copy of the main template with its controls swapped, so the shared template stays as it is
    // for the other tests.
    DialogTemplate dialog = MainDialogTemplate();
    dialog.controls = chain;
    // Tops 10 and 12 are two units apart and join only through the 11 between them; all three then
    // take 12, the largest y. The text at 14 is two away from 12 and stands alone. The radio at 13
    // is within a unit of both 12 and 14, yet it neither moves nor links them into one line.
    EXPECT_EQ(TextLineTop(dialog, 0), 12);
    EXPECT_EQ(TextLineTop(dialog, 1), 12);
    EXPECT_EQ(TextLineTop(dialog, 2), 12);
    EXPECT_EQ(TextLineTop(dialog, 3), 14) << "two units below the others";
    EXPECT_EQ(TextLineTop(dialog, 4), 13) << "a radio is no text";
}

TEST(DialogTemplate, RulersAreDrawnWithBoxCharacters) {
    // Rows 32 to 35: counts of horizontal lines, vertical lines and corners
    // around the spaced-out labels.
    const auto& controls = MainDialogTemplate().controls;
    // Captions are compared here through owned strings, with index 31 standing for row 32. The
    // spelled-out text pins the exact layout, and the count beside it gives a plainer failure when
    // a single line character is lost.
    const std::string across(controls[31].caption);
    EXPECT_EQ(across,
              "─────────────────"
              " 450 pixel "
              "────────────────┘");
    EXPECT_EQ(Count(across, "─"), 33);
    const std::string down(controls[32].caption);
    EXPECT_EQ(down,
              "│││││││││││"
              "3 8 0 p i x e l "
              "││││││││││││");
    EXPECT_EQ(Count(down, "│"), 23);
    const std::string screen(controls[33].caption);
    EXPECT_EQ(screen, "───── NDS 화면 크기 256 pixel ────┘");
    const std::string screenDown(controls[34].caption);
    EXPECT_EQ(screenDown, "││  1 9 2  p i x e l ││││");
    EXPECT_EQ(Count(screen, "┘"), 1);
}

TEST(DialogUnitsConversion, ScalesTheBaseUnitsAndRoundsHalfAway) {
    const DialogUnits units(7, 14);
    EXPECT_EQ(units.ToPixelsX(4), 7);
    EXPECT_EQ(units.ToPixelsY(8), 14);
    // Half a pixel rounds up: 2 * 7 / 4 = 3.5, 1 * 14 / 8 = 1.75.
    EXPECT_EQ(units.ToPixelsX(2), 4);
    EXPECT_EQ(units.ToPixelsY(1), 2);
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height: 411 * 7 / 4 = 719.25 gives 719, and 303 * 14 / 8 = 530.25 gives 530.
    EXPECT_EQ(units.ToPixels(411, 303), QSize(719, 530));
    // And away from zero below it.
    EXPECT_EQ(units.ToPixelsX(-2), -4);
}

TEST(DialogUnitsConversion, AreTheTemplateFontsSevenByTwelveAt96DpiScaledWithTheScreen) {
    struct Case {
        double dotsPerInchX;
        double dotsPerInchY;
        double baseWidth;
        double baseHeight;
        QSize mainDialog;
    };
    const std::vector<Case> cases{
        // 1.75 pixels per unit across, 1.5 down.
        {96, 96, 7, 12, QSize(719, 455)},
        {144, 144, 10.5, 18, QSize(1079, 682)},
        {120, 96, 8.75, 12, QSize(899, 455)},
    };
    // The two axes scale apart: at 120 x 96 the base is 7 * 120 / 96 = 8.75 wide but still 12
    // high. At 96 DPI the dialog's height is 303 * 12 / 8 = 454.5, which rounds up to 455; at 144
    // DPI 411 * 10.5 / 4 = 1078.875 gives 1079. The fractional base must be kept until the last
    // step, or these sizes shift.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dotsPerInchX << " x " << c.dotsPerInchY << " DPI");
        const DialogUnits units = DialogUnits::ForResolution(c.dotsPerInchX, c.dotsPerInchY);
        EXPECT_DOUBLE_EQ(units.baseWidth(), c.baseWidth);
        EXPECT_DOUBLE_EQ(units.baseHeight(), c.baseHeight);
        EXPECT_EQ(units.ToPixels(411, 303), c.mainDialog);
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const DialogUnits onScreen = DialogUnits::ForScreen(screen);
    // The expected base is worked out from the screen's own logical resolution, so the check holds
    // on whatever display or platform plugin runs the tests.
    EXPECT_DOUBLE_EQ(onScreen.baseWidth(), 7 * screen->logicalDotsPerInchX() / 96);
    EXPECT_DOUBLE_EQ(onScreen.baseHeight(), 12 * screen->logicalDotsPerInchY() / 96);
}

TEST(DialogFontChoice, FallsBackToAnInstalledKoreanFont) {
    const QFont font = DialogFont(MainDialogTemplate(), DialogUnits::ForResolution(96, 96));
    EXPECT_EQ(font.families().front().toStdString(), "굴림");
    // QFontInfo reports the font that was really matched, not the one asked for. Its family must
    // be one of those listed in the font; otherwise Qt has fallen back to a font the dialog did
    // not choose.
    const QFontInfo resolved(font);
    EXPECT_TRUE(font.families().contains(resolved.family()))
        << "resolved to " << resolved.family().toStdString();
    // Every Hangul syllable of the captions is in that font itself.
    const QFontMetrics metrics(font);
    for (const ControlTemplate& control : MainDialogTemplate().controls) {
        for (const char32_t c : QString::fromUtf8(control.caption.data(),
                                                  static_cast<qsizetype>(control.caption.size()))
                                    .toUcs4()) {
            // The bounds are the first and last code points of the Unicode Hangul Syllables block.
            // Converting the caption to UCS-4 first makes each step of the loop a whole code
            // point. Box-drawing characters, digits and Latin letters in the captions are outside
            // this check.
            if (c >= 0xAC00 && c <= 0xD7A3) {
                EXPECT_TRUE(metrics.inFontUcs4(c)) << static_cast<int>(c);
            }
        }
    }
}

TEST(DialogFontChoice, IsTheLargestSizeUpToNinePointsWhoseLineFitsALineOfUnits) {
    for (const double dotsPerInch : {96.0, 144.0}) {
        SCOPED_TRACE(dotsPerInch);
        const DialogUnits units = DialogUnits::ForResolution(dotsPerInch, dotsPerInch);
        const QFont font = DialogFont(MainDialogTemplate(), units);
        // The line height must fit at the chosen size; the branch further down then shows that no
        // room was wasted.
        EXPECT_LE(QFontMetrics(font).height(), units.LineHeight());
        // 9 points in pixels of this resolution.
        const int ninePoints = static_cast<int>(std::lround(9 * dotsPerInch / 72));
        EXPECT_LE(font.pixelSize(), ninePoints);
        // Below the nine-point cap, which is 12 pixels at 96 DPI and 18 at 144, the next pixel
        // size must already be too tall for a line of units. That proves the chosen size is the
        // largest that fits. At the cap there is nothing more to prove, so the step is skipped.
        if (font.pixelSize() < ninePoints) {
            QFont larger = font;
            larger.setPixelSize(font.pixelSize() + 1);
            EXPECT_GT(QFontMetrics(larger).height(), units.LineHeight());
        }
    }
    EXPECT_GT(DialogFont(MainDialogTemplate(), DialogUnits::ForResolution(144, 144)).pixelSize(),
              DialogFont(MainDialogTemplate(), DialogUnits::ForResolution(96, 96)).pixelSize());
}

// A ruler drawn alone on white: the columns holding ink, one past the last,
// and the count of inked pixels off the row of its line.
struct RulerInk {
    // Both stay at -1 if nothing was drawn, which fails the position checks of the caller. As
    // `right` is one past the last inked column, a line filling a control 275 pixels wide gives
    // 275 and compares directly with the expected end.
    int left = -1;
    int right = -1;
    int offTheLine = 0;
};

// Renders a parentless ruler widget into an image and measures the pixels, so the check covers
// what is painted and not only the geometry. An empty `lineEnd` leaves SetLineEnd uncalled and
// shows where the line ends by default. The image takes the widget's size after
// SetTemplateGeometry, not the `width` passed in.
RulerInk DrawnRuler(const QString& text, int width, std::optional<int> lineEnd) {
    StaticText ruler(text, Qt::AlignLeft, nullptr);
    ruler.setFont(DialogFont(MainDialogTemplate(), DialogUnits::ForResolution(96, 96)));
    ruler.SetTemplateGeometry(QRect(0, 0, width, 12));
    if (lineEnd) ruler.SetLineEnd(*lineEnd);
    QImage image(ruler.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    ruler.render(&image);
    // A pixel counts as ink when its grey value is below 208 of 255, which leaves out the faint
    // edges that smoothing puts around glyphs.
    const auto inked = [&](int x, int y) { return qGray(image.pixel(x, y)) < 208; };
    // The line's row is the one with the most ink.
    int lineRow = 0;
    int most = -1;
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x) count += inked(x, y) ? 1 : 0;
        // The strict comparison keeps the topmost row on a tie, and starting from -1 lets even a
        // blank image settle on row 0.
        if (count > most) {
            most = count;
            lineRow = y;
        }
    }
    RulerInk ink;
    // Columns are walked from left to right, so the first hit fixes `left` and later ones can only
    // push `right` outwards. This needs the line's row from the pass above, since ink on that row
    // is left out of `offTheLine`.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (!inked(x, y)) continue;
            if (ink.left < 0) ink.left = x;
            ink.right = x + 1;
            if (y != lineRow) ++ink.offTheLine;
        }
    }
    return ink;
}

TEST(StaticTextRuler, StretchesOrShortensItsLinesToItsEndAndKeepsItsCaption) {
    const QString screen = QStringLiteral("───── NDS 화면 크기 256 pixel ────┘");
    struct Case {
        const char* what;
        QString text;
        int width;
        std::optional<int> lineEnd;
        int end;
    };
    // `lineEnd` is what the ruler is told and `end` is where its ink must stop. With no `lineEnd`
    // the line must run to the control's own width, 275; in the last case it stops at 180 although
    // the control is 300 wide.
    const std::vector<Case> cases{
        {"to its control's edge", screen, 275, {}, 275},
        {"to the control that meets it", screen, 275, 252, 252},
        {"shorter than this font draws it", screen, 275, 150, 150},
        {"a short caption", QStringLiteral("── 450 ──┘"), 300, 180, 180},
    };
    // The reference count comes from the same text in a wider control, 400 pixels, with no line
    // end set. It must be above zero, or the equality in the loop could hold with no caption drawn
    // at all.
    const int captionInk = DrawnRuler(screen, 400, {}).offTheLine;
    EXPECT_GT(captionInk, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RulerInk ink = DrawnRuler(c.text, c.width, c.lineEnd);
        EXPECT_NEAR(ink.left, 0, 1);
        EXPECT_NEAR(ink.right, c.end, 1);
        // Only the line's row grows or shrinks: the caption's letters and the
        // corner's stroke are drawn as they are.
        if (c.text == screen) {
            // The short caption has other letters and so another amount of ink, which is why only
            // the long text is held against the reference.
            EXPECT_EQ(ink.offTheLine, captionInk);
        }
    }
    EXPECT_TRUE(StaticText(screen, Qt::AlignLeft, nullptr).IsRuler());
    EXPECT_FALSE(StaticText(QStringLiteral("NDS 256 pixel"), Qt::AlignLeft, nullptr).IsRuler());
}

class MainDialogAfterStart : public ::testing::Test {
  protected:
    // Runs `check` while the freshly started dialog is open.
    void WhileOpen(const std::function<void()>& check) { RunDialog(dialog, check); }

    // Must be declared before `dialog`: members are built in order of declaration, and the
    // dialog's constructor takes this object. Destruction runs in reverse, so the dialog goes
    // first. GoogleTest builds a new fixture for each test, so neither carries state from one test
    // to the next.
    ScriptedModals modals;
    CKestrinDlg dialog{modals, nullptr};
};

TEST_F(MainDialogAfterStart, ControlsStandAsAfterStart) {
    struct Expected {
        int number;
        // An empty optional means the property is not compared for that control: a text field has
        // no checked state, and the radios' captions are checked against the template elsewhere.
        // `enabled` is compared for every row.
        std::optional<std::string> text;
        std::optional<bool> checked;
        bool enabled;
    };
    const std::vector<Expected> table{
        {ids::IDC_NAME, "", {}, true},
        {ids::IDC_WIDTH_TEXT, "0", {}, true},
        {ids::IDC_HEIGHT_TEXT, "0", {}, true},
        {ids::IDC_DEPTH_TEXT, "0", {}, true},
        // Start-up selects 1004; the refresh clears it again for a depth of 0.
        {ids::IDC_DEPTH15, {}, false, false},
        {ids::IDC_DEPTH8, {}, false, false},
        {ids::IDC_DEPTH4, {}, false, false},
        {ids::IDC_DEPTH2, {}, false, false},
        {ids::IDC_DEPTH1, {}, false, false},
        {ids::IDC_OUT_C, {}, true, true},
        {ids::IDC_OUT_BIN, {}, false, true},
        {ids::IDC_OUT_PACKED, {}, false, true},
        {ids::IDC_SPRITE, {}, false, true},
        // A width of 0 counts as a background.
        {ids::IDC_BACKGROUND, {}, true, true},
        {ids::IDC_TRANSPARENT, {}, {}, true},
        {ids::IDC_TRANS_TEXT, "투명색 없음", {}, true},
        {ids::IDC_TRUECOLOR, {}, false, true},
        {ids::IDC_LOAD, "Bmp Load", {}, true},
        {ids::IDC_OUTPUT, "Data Output", {}, true},
        {ids::IDC_QUIT, "종 료 (Quit)", {}, true},
    };
    WhileOpen([&] {
        for (const Expected& row : table) {
            SCOPED_TRACE(row.number);
            if (row.text) {
                EXPECT_EQ(dialog.Text(row.number), *row.text);
            }
            if (row.checked) {
                EXPECT_EQ(dialog.IsChecked(row.number), *row.checked);
            }
            EXPECT_EQ(dialog.IsEnabled(row.number), row.enabled);
        }
        EXPECT_EQ(QApplication::focusWidget(), dialog.ControlWidget(ids::IDC_LOAD));
        EXPECT_TRUE(dialog.Image().name.empty());
        EXPECT_FALSE(dialog.Image().pixels);
        EXPECT_FALSE(dialog.Image().palette);
        EXPECT_TRUE(dialog.Image().transparent.IsNone());
    });
}

TEST_F(MainDialogAfterStart, WidgetsAreBuiltFromTheTemplateInDialogUnits) {
    WhileOpen([&] {
        const DialogTemplate& main = MainDialogTemplate();
        const DialogUnits& units = dialog.Units();
        EXPECT_EQ(dialog.size(), units.ToPixels(main.width, main.height));
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the dialog is not resizable";
        ASSERT_EQ(dialog.ControlWidgets().size(), main.controls.size());
        for (std::size_t i = 0; i < main.controls.size(); ++i) {
            const ControlTemplate& control = main.controls[i];
            const QWidget* widget = dialog.ControlWidgets()[i];
            SCOPED_TRACE(testing::Message() << "row " << i + 1 << " " << control.caption);
            const QRect expected = units.ToPixels(control.rect);
            // Texts the program sets are checked in the state table.
            if (!control.caption.empty()) {
                EXPECT_EQ(CaptionOf(widget), control.caption);
            }
            // The top is not taken from the control's own rectangle, because texts that nearly
            // line up are moved to a shared top. The height and, below, the horizontal place still
            // come from the rectangle.
            EXPECT_EQ(widget->y(), units.ToPixelsY(TextLineTop(main, i)));
            EXPECT_EQ(widget->height(), expected.height());
            const bool fitsItsCaption = widget->width() == expected.width();
            if (fitsItsCaption) {
                EXPECT_EQ(widget->x(), expected.x());
                continue;
            }
            // A caption wider than the template widens its control, away from
            // the aligned edge, just enough to show it.
            EXPECT_GT(widget->width(), expected.width());
            EXPECT_EQ(widget->width(), widget->sizeHint().width());
            const auto* label = dynamic_cast<const StaticText*>(widget);
            // A right-aligned label must keep its right edge and grow to the left; anything else
            // keeps its left edge and grows to the right. For a template span of 100 to 139 and a
            // caption 50 wide, the first ends up at 90 to 139 and the second at 100 to 149.
            if (label != nullptr && (label->alignment() & Qt::AlignRight)) {
                EXPECT_EQ(widget->geometry().right(), expected.right());
            } else {
                EXPECT_EQ(widget->x(), expected.x());
            }
        }
    });
}

// Edges may touch: an inner rectangle ending at 100 lies within an outer one ending at 100. A
// rectangle therefore contains itself, which callers looping over the same list must allow for.
// Working in template units keeps the answer free of pixel rounding and of controls widened for
// their captions.
bool Contains(const DialogUnitRect& outer, const DialogUnitRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

TEST_F(MainDialogAfterStart, RadioCaptionsStayClearOfTheirGroupFrames) {
    WhileOpen([&] {
        const auto& controls = MainDialogTemplate().controls;
        // Counts the pairs really examined, so that the test cannot pass by finding no radio
        // inside a frame.
        int checked = 0;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].kind != ControlKind::AutoRadio) continue;
            for (std::size_t box = 0; box < controls.size(); ++box) {
                if (controls[box].kind != ControlKind::GroupBox ||
                    !Contains(controls[box].rect, controls[i].rect)) {
                    continue;
                }
                SCOPED_TRACE(controls[i].caption);
                const QWidget* radio = dialog.ControlWidgets()[i];
                const QRect frame = dialog.ControlWidgets()[box]->geometry();
                EXPECT_GE(radio->width(), radio->sizeHint().width()) << "the caption is cut";
                // One pixel at least between the caption and the frame's line.
                EXPECT_LT(radio->geometry().right(), frame.right() - 1);
                // Since `right()` is the last column inside a rectangle, a frame ending at column
                // 100 allows the radio to end at 98 at most, leaving column 99 free.
                ++checked;
            }
        }
        EXPECT_EQ(checked, 10) << "five depths, three output types, two kinds";
    });
}

// A group box drawn alone: where its frame's lines run, as found in its pixels.
struct DrawnFrame {
    // Positions are in the box's own pixels and are inclusive, unlike RulerInk's `right`. A value
    // of -1 means that no ink was found there.
    int top = -1;
    int bottom = -1;
    int left = -1;
    int right = -1;
    // The rows that the caption's letters ink.
    int captionTop = -1;
    int captionBottom = -1;
};

// Finds the frame by sampling pixels along one column and one row. The colour at the centre of the
// box serves as background, so nothing may be drawn there. Grabbing the box paints it with its own
// children but not its siblings, so controls laid over it by the dialog do not disturb the
// measurement.
DrawnFrame FrameDrawnBy(QWidget& box, const QRect& caption) {
    const QImage image = box.grab().toImage();
    const QRgb background = image.pixel(image.width() / 2, image.height() / 2);
    const auto inked = [&](int x, int y) {
        // The absolute difference lets a line lighter than the background count as well as a
        // darker one.
        return std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 8;
    };
    DrawnFrame frame;
    // Along a column right of the caption and a row through the middle.
    const int column = image.width() - 1 - image.width() / 8;
    for (int y = 0; y < image.height(); ++y) {
        if (!inked(column, y)) continue;
        if (frame.top < 0) frame.top = y;
        frame.bottom = y;
    }
    const int row = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        if (!inked(x, row)) continue;
        if (frame.left < 0) frame.left = x;
        frame.right = x;
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = caption.left(); x <= caption.right(); ++x) {
            // The two rows of the top line are skipped so that the line itself is not mistaken for
            // letters. That is why `frame.top` has to be found before this loop runs.
            if (!inked(x, y) || y == frame.top || y == frame.top + 1) continue;
            if (frame.captionTop < 0) frame.captionTop = y;
            frame.captionBottom = y;
        }
    }
    return frame;
}

TEST_F(MainDialogAfterStart, GroupCaptionsStandOnTheirFramesAndTheControlsClearInside) {
    WhileOpen([&] {
        const auto& controls = MainDialogTemplate().controls;
        int boxes = 0;
        int inside = 0;
        for (std::size_t box = 0; box < controls.size(); ++box) {
            if (controls[box].kind != ControlKind::GroupBox) continue;
            SCOPED_TRACE(controls[box].caption);
            auto* group = dynamic_cast<GroupFrame*>(dialog.ControlWidgets()[box]);
            ASSERT_NE(group, nullptr);
            ++boxes;
            // The template's rectangle is the frame, its top line through the
            // middle of the caption's line.
            const QFontMetrics metrics(group->font());
            const DrawnFrame frame = FrameDrawnBy(*group, group->CaptionRect());
            EXPECT_EQ(group->geometry(), dialog.Units().ToPixels(controls[box].rect));
            EXPECT_EQ(frame.top, metrics.height() / 2);
            EXPECT_EQ(frame.bottom, group->height() - 1);
            EXPECT_EQ(frame.left, 0);
            EXPECT_EQ(frame.right, group->width() - 1);
            EXPECT_LT(frame.captionTop, frame.top) << "the caption reaches above its line";
            EXPECT_GT(frame.captionBottom, frame.top + 1) << "and below it";
            EXPECT_LE(group->CaptionRect().right(), frame.right);
            // Every control the template places inside stands clear of both
            // lines of the etched frame.
            const QRect clear = QRect(QPoint(frame.left + 2, frame.top + 2),
                                      QPoint(frame.right - 2, frame.bottom - 2))
                                    .translated(group->pos());
            // Ties the area measured from the drawn pixels to the one GroupFrame reports. For a
            // frame over columns 0 to 199 the clear columns are 2 to 197; adding the group's
            // position then puts them in the dialog's coordinates, where the controls' geometry is
            // given.
            EXPECT_EQ(clear, group->Interior().translated(group->pos()));
            for (std::size_t i = 0; i < controls.size(); ++i) {
                // The box itself has to be skipped, as Contains holds for a rectangle and itself.
                if (i == box || !Contains(controls[box].rect, controls[i].rect)) continue;
                SCOPED_TRACE(testing::Message() << "row " << i + 1 << " " << controls[i].caption);
                const QRect control = dialog.ControlWidgets()[i]->geometry();
                EXPECT_TRUE(clear.contains(control))
                    << "inside the lines " << testing::PrintToString(clear) << ", the control "
                    << testing::PrintToString(control);
                ++inside;
            }
        }
        // The totals guard against loops that match nothing, and they change when a control is
        // added to a group or moved out of one.
        EXPECT_EQ(boxes, 5);
        EXPECT_EQ(inside, 22) << "ten in the file panel, five depths, three output types, two "
                                 "kinds, the colour button and its text";
    });
}

// The lowest row that `widget` inks, in its parent's pixels.
int LowestInk(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) return widget.y() + y;
        }
    }
    return -1;
}

TEST_F(MainDialogAfterStart, TheDepthValueAndItsUnitStandOnOneBaseline) {
    WhileOpen([&] {
        const auto& controls = MainDialogTemplate().controls;
        dialog.SetText(ids::IDC_DEPTH_TEXT, "24");
        QWidget* value = dialog.ControlWidget(ids::IDC_DEPTH_TEXT);
        QWidget* unit = dialog.ControlWidgets()[23];
        QWidget* label = dialog.ControlWidgets()[21];
        // The widgets are picked by index, so their captions are checked first; a row inserted in
        // the template then stops the test here instead of comparing the wrong controls.
        ASSERT_EQ(controls[23].caption, "Bit");
        ASSERT_EQ(controls[21].caption, "색상 (Depth)");
        // Neither "24" nor "Bit" reaches below its baseline.
        EXPECT_EQ(LowestInk(*value), LowestInk(*unit));
        // Two blank widgets would both give -1 and pass the equality, so the value must also show
        // real ink.
        EXPECT_GT(LowestInk(*value), 0);
        // The label, in the same font, on the same line.
        EXPECT_EQ(label->y(), value->y());
        EXPECT_EQ(label->font(), value->font());
    });
}

TEST_F(MainDialogAfterStart, FourDigitSizesStayClearOfTheirLabels) {
    // Finds a label by its exact caption, spacing included, using the fact that the template's
    // rows and the dialog's widgets share their indices. It gives null when no caption matches or
    // the widget is no StaticText, so callers assert on the result before use.
    const auto labelNamed = [this](std::string_view caption) -> const StaticText* {
        const auto& controls = MainDialogTemplate().controls;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].caption == caption) {
                return dynamic_cast<const StaticText*>(dialog.ControlWidgets()[i]);
            }
        }
        return nullptr;
    };
    struct Row {
        int number;
        std::string text;
        std::string_view label;
    };
    const std::vector<Row> rows{
        {ids::IDC_WIDTH_TEXT, "4096", "폭     (Witdh)"},
        {ids::IDC_HEIGHT_TEXT, "4096", "넓이 (Height)"},
        {ids::IDC_DEPTH_TEXT, "24", "색상 (Depth)"},
    };
    WhileOpen([&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.label);
            dialog.SetText(row.number, row.text);
            const auto* number = dynamic_cast<const StaticText*>(dialog.ControlWidget(row.number));
            const StaticText* label = labelNamed(row.label);
            ASSERT_NE(number, nullptr);
            ASSERT_NE(label, nullptr);
            // The number is drawn against its right edge, the label from its left.
            const int numberStarts = number->geometry().right() + 1 - number->sizeHint().width();
            const int labelEnds = label->x() + label->sizeHint().width();
            // `labelEnds` is already one past the text, so this asks for at least two free
            // columns: a label ending at 90 needs a number starting at 92 or later.
            EXPECT_LT(labelEnds + 1, numberStarts);
            EXPECT_LE(number->sizeHint().width(), number->width()) << "the number is cut";
        }
        const StaticText* bit = labelNamed("Bit");
        ASSERT_NE(bit, nullptr);
        EXPECT_LT(dialog.ControlWidget(ids::IDC_DEPTH_TEXT)->geometry().right() + 1, bit->x());
    });
}

TEST_F(MainDialogAfterStart, HasItsTitleAndFrameAndOpensCentred) {
    WhileOpen([&] {
        EXPECT_EQ(dialog.windowTitle().toStdString(),
                  "BMP to EMPOS-II (only 24bit bmp에 C 언어로 변환 할것)");
        const Qt::WindowFlags flags = dialog.windowFlags();
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
        const QRect screen = dialog.screen()->availableGeometry();
        // Compares centre with centre, dividing by 2.0 so that an odd size keeps its half pixel.
        // The tolerance of one pixel below absorbs the rounding to whole window positions. The
        // available area is used, which leaves out space reserved by the desktop, such as a task
        // bar.
        const double offsetX =
            (dialog.x() + dialog.width() / 2.0) - (screen.x() + screen.width() / 2.0);
        const double offsetY =
            (dialog.y() + dialog.height() / 2.0) - (screen.y() + screen.height() / 2.0);
        EXPECT_LE(std::abs(offsetX), 1.0);
        EXPECT_LE(std::abs(offsetY), 1.0);
        EXPECT_FALSE(dialog.windowIcon().isNull());
    });
}

TEST_F(MainDialogAfterStart, TabVisitsTheSixTabStopsInOrderAndWraps) {
    // Starts at the button focused at start-up and names it again at the end, so the last step
    // checks the wrap-around.
    const std::vector<int> order{ids::IDC_LOAD, ids::IDC_NAME,        ids::IDC_OUTPUT,
                                 ids::IDC_QUIT, ids::IDC_TRANSPARENT, ids::IDC_TRUECOLOR,
                                 ids::IDC_LOAD};
    WhileOpen([&] {
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(QApplication::focusWidget(), dialog.ControlWidget(order[i]))
                << "stop " << i << " should be " << order[i];
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Backwards too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), dialog.ControlWidget(ids::IDC_LOAD));
    });
}

TEST_F(MainDialogAfterStart, DepthRadiosNeverReactToTheUser) {
    WhileOpen([&] {
        for (const int radio : {ids::IDC_DEPTH15, ids::IDC_DEPTH8, ids::IDC_DEPTH4, ids::IDC_DEPTH2,
                                ids::IDC_DEPTH1}) {
            // These radios are all unchecked at start, so a click that got through would show up
            // as a checked one.
            Click(dialog, radio);
            EXPECT_FALSE(dialog.IsChecked(radio)) << radio;
            QWidget* widget = dialog.ControlWidget(radio);
            widget->setFocus();
            EXPECT_NE(QApplication::focusWidget(), widget) << "a disabled radio takes no focus";
        }
    });
}

TEST_F(MainDialogAfterStart, RadioGroupsExcludeOnlyWithinThemselves) {
    WhileOpen([&] {
        Click(dialog, ids::IDC_OUT_BIN);
        EXPECT_TRUE(dialog.IsChecked(ids::IDC_OUT_BIN));
        EXPECT_FALSE(dialog.IsChecked(ids::IDC_OUT_C));
        EXPECT_TRUE(dialog.IsChecked(ids::IDC_BACKGROUND)) << "another group keeps its choice";
        // A click on the selected radio keeps it selected.
        Click(dialog, ids::IDC_OUT_BIN);
        EXPECT_TRUE(dialog.IsChecked(ids::IDC_OUT_BIN));
        // A state set by the program changes only the radio addressed.
        dialog.SetChecked(ids::IDC_OUT_PACKED, true);
        // Two radios of one group are now checked at once. Unlike a click, SetChecked does not
        // clear the others, so code that changes a selection must clear the former radio itself.
        EXPECT_TRUE(dialog.IsChecked(ids::IDC_OUT_BIN));
        EXPECT_TRUE(dialog.IsChecked(ids::IDC_OUT_PACKED));
        dialog.SetChecked(ids::IDC_OUT_PACKED, false);
        EXPECT_FALSE(dialog.IsChecked(ids::IDC_OUT_PACKED));
        // The check box toggles on its own.
        Click(dialog, ids::IDC_TRUECOLOR);
        EXPECT_TRUE(dialog.IsChecked(ids::IDC_TRUECOLOR));
        Click(dialog, ids::IDC_TRUECOLOR);
        EXPECT_FALSE(dialog.IsChecked(ids::IDC_TRUECOLOR));
    });
}

TEST_F(MainDialogAfterStart, KindRadiosSelectOneKindAndKeepTheColourButtonEnabled) {
    WhileOpen([&] {
        // The dialog starts with the background radio checked, so beginning with the sprite makes
        // each of the three clicks a real change, in both directions.
        const std::vector<std::pair<int, int>> clicks{{ids::IDC_SPRITE, ids::IDC_BACKGROUND},
                                                      {ids::IDC_BACKGROUND, ids::IDC_SPRITE},
                                                      {ids::IDC_SPRITE, ids::IDC_BACKGROUND}};
        for (const auto& [clicked, other] : clicks) {
            Click(dialog, clicked);
            EXPECT_TRUE(dialog.IsChecked(clicked));
            EXPECT_FALSE(dialog.IsChecked(other));
            EXPECT_TRUE(dialog.IsEnabled(ids::IDC_TRANSPARENT));
        }
        EXPECT_TRUE(dialog.Image().transparent.IsNone());
        EXPECT_TRUE(modals.messages.empty());
    });
}

TEST_F(MainDialogAfterStart, LongNamesScrollInTheNameBox) {
    WhileOpen([&] {
        auto* edit = dynamic_cast<QLineEdit*>(dialog.ControlWidget(ids::IDC_NAME));
        ASSERT_NE(edit, nullptr);
        // Longer than QLineEdit's default limit of 32767 characters, beyond which setText cuts the
        // text. The full name comes back only if the dialog has raised that limit for its name
        // box.
        const std::string longName(40000, 'n');
        edit->setText(QString::fromStdString(longName));
        EXPECT_EQ(dialog.Text(ids::IDC_NAME), longName);
    });
}

}  // namespace
}  // namespace kestrin::ui::test
