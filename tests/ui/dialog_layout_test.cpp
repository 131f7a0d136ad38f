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
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "ui/dialog_units.h"
#include "ui/model/control_ids.h"
#include "ui/template_widgets.h"
#include "ui_test_support.h"

namespace kestrin::ui::test {
namespace {

namespace ids = kestrin::ids;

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
    const std::vector<std::vector<int>> expected{
        {ids::IDC_DEPTH15, ids::IDC_DEPTH8, ids::IDC_DEPTH4, ids::IDC_DEPTH2, ids::IDC_DEPTH1},
        {ids::IDC_OUT_C, ids::IDC_OUT_BIN, ids::IDC_OUT_PACKED},
        {ids::IDC_SPRITE, ids::IDC_BACKGROUND},
    };
    EXPECT_EQ(RadioGroupsOf(main), expected);
}

TEST(DialogTemplate, RulersAreDrawnWithBoxCharacters) {
    // Rows 32 to 35: counts of horizontal lines, vertical lines and corners
    // around the spaced-out labels.
    const auto& controls = MainDialogTemplate().controls;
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
    EXPECT_DOUBLE_EQ(onScreen.baseWidth(), 7 * screen->logicalDotsPerInchX() / 96);
    EXPECT_DOUBLE_EQ(onScreen.baseHeight(), 12 * screen->logicalDotsPerInchY() / 96);
}

TEST(DialogFontChoice, FallsBackToAnInstalledKoreanFont) {
    const QFont font = DialogFont(MainDialogTemplate(), DialogUnits::ForResolution(96, 96));
    EXPECT_EQ(font.families().front().toStdString(), "굴림");
    const QFontInfo resolved(font);
    EXPECT_TRUE(font.families().contains(resolved.family()))
        << "resolved to " << resolved.family().toStdString();
    // Every Hangul syllable of the captions is in that font itself.
    const QFontMetrics metrics(font);
    for (const ControlTemplate& control : MainDialogTemplate().controls) {
        for (const char32_t c : QString::fromUtf8(control.caption.data(),
                                                  static_cast<qsizetype>(control.caption.size()))
                                    .toUcs4()) {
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
        EXPECT_LE(QFontMetrics(font).height(), units.LineHeight());
        // 9 points in pixels of this resolution.
        const int ninePoints = static_cast<int>(std::lround(9 * dotsPerInch / 72));
        EXPECT_LE(font.pixelSize(), ninePoints);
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
    int left = -1;
    int right = -1;
    int offTheLine = 0;
};

RulerInk DrawnRuler(const QString& text, int width, std::optional<int> lineEnd) {
    StaticText ruler(text, Qt::AlignLeft, nullptr);
    ruler.setFont(DialogFont(MainDialogTemplate(), DialogUnits::ForResolution(96, 96)));
    ruler.SetTemplateGeometry(QRect(0, 0, width, 12));
    if (lineEnd) ruler.SetLineEnd(*lineEnd);
    QImage image(ruler.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    ruler.render(&image);
    const auto inked = [&](int x, int y) { return qGray(image.pixel(x, y)) < 208; };
    // The line's row is the one with the most ink.
    int lineRow = 0;
    int most = -1;
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x) count += inked(x, y) ? 1 : 0;
        if (count > most) {
            most = count;
            lineRow = y;
        }
    }
    RulerInk ink;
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
    const std::vector<Case> cases{
        {"to its control's edge", screen, 275, {}, 275},
        {"to the control that meets it", screen, 275, 252, 252},
        {"shorter than this font draws it", screen, 275, 150, 150},
        {"a short caption", QStringLiteral("── 450 ──┘"), 300, 180, 180},
    };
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

    ScriptedModals modals;
    CKestrinDlg dialog{modals, nullptr};
};

TEST_F(MainDialogAfterStart, ControlsStandAsAfterStart) {
    struct Expected {
        int number;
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
            EXPECT_EQ(widget->y(), expected.y());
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
            if (label != nullptr && (label->alignment() & Qt::AlignRight)) {
                EXPECT_EQ(widget->geometry().right(), expected.right());
            } else {
                EXPECT_EQ(widget->x(), expected.x());
            }
        }
    });
}

bool Contains(const DialogUnitRect& outer, const DialogUnitRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

TEST_F(MainDialogAfterStart, RadioCaptionsStayClearOfTheirGroupFrames) {
    WhileOpen([&] {
        const auto& controls = MainDialogTemplate().controls;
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
                ++checked;
            }
        }
        EXPECT_EQ(checked, 10) << "five depths, three output types, two kinds";
    });
}

TEST_F(MainDialogAfterStart, FourDigitSizesStayClearOfTheirLabels) {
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
        const std::string longName(40000, 'n');
        edit->setText(QString::fromStdString(longName));
        EXPECT_EQ(dialog.Text(ids::IDC_NAME), longName);
    });
}

}  // namespace
}  // namespace kestrin::ui::test
