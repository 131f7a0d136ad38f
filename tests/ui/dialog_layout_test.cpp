// The main dialog as it stands after start: its controls built from the
// template, their places in dialog units, states, focus and tab order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "input/control_ids.h"
#include "ui/dialog_units.h"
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

TEST(DialogUnitsConversion, ScalesWithTheFontsMetrics) {
    const DialogUnits units(7, 14);
    EXPECT_EQ(units.ToPixelsX(4), 7);
    EXPECT_EQ(units.ToPixelsY(8), 14);
    // Half a pixel rounds up: 2 * 7 / 4 = 3.5, 1 * 14 / 8 = 1.75.
    EXPECT_EQ(units.ToPixelsX(2), 4);
    EXPECT_EQ(units.ToPixelsY(1), 2);
    EXPECT_EQ(units.ToPixels(411, 303), QSize(719, 530));

    QFont small = DialogFont(MainDialogTemplate());
    QFont large = small;
    large.setPointSize(small.pointSize() * 2);
    const DialogUnits smallUnits = DialogUnits::ForFont(small);
    const DialogUnits largeUnits = DialogUnits::ForFont(large);
    EXPECT_EQ(smallUnits.charHeight(), QFontMetrics(small).height());
    EXPECT_GT(largeUnits.averageCharWidth(), smallUnits.averageCharWidth());
    EXPECT_GT(largeUnits.charHeight(), smallUnits.charHeight());
}

TEST(DialogFontChoice, FallsBackToAnInstalledKoreanFont) {
    const QFont font = DialogFont(MainDialogTemplate());
    EXPECT_EQ(font.families().front().toStdString(), "굴림");
    EXPECT_EQ(font.pointSize(), 9);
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
        const DialogUnits units = DialogUnits::ForFont(dialog.font());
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
