// SPDX-License-Identifier: MIT
// The program's locale, and Qt's file dialog as the load button shows it:
// sizes, types and times written in Korean, in columns wide enough for them.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "scratch_files.h"
#include "ui/file_dialog_columns.h"
#include "ui/platform_translation.h"
#include "ui/qt_modal_services.h"
#include "ui_test_support.h"

namespace kestrin::ui::test {
namespace {

// A default-made QLocale is the one set for the application, and a widget without a parent takes
// its locale from there, so both checks fail if the default was never set.
TEST(ProgramLocale, IsKoreanForTheApplicationAndEveryWidget) {
    EXPECT_EQ(ProgramLocale().language(), QLocale::Korean);
    EXPECT_EQ(ProgramLocale().territory(), QLocale::SouthKorea);
    EXPECT_EQ(QLocale(), ProgramLocale());
    QWidget widget;
    EXPECT_EQ(widget.locale(), ProgramLocale());
}

// 1,023 is the last whole count before the next unit takes over at 1,024, and bytes carry no
// decimals. The sample time has two digits in month, day, hour and minute, and comes once for each
// half of the day because the two words can differ in width.
TEST(FileColumnTexts, AreTheLongestOfEachUnitAndEachHalfOfTheDay) {
    const QLocale korean = ProgramLocale();
    EXPECT_EQ(LongestSizeTexts(korean),
              (QStringList{"1,023 바이트", "1,023.00 KiB", "1,023.00 MiB", "1,023.00 GiB",
                           "1,023.00 TiB", "1,023.00 PiB"}));
    EXPECT_EQ(LongestTimeTexts(korean),
              (QStringList{"26. 12. 28. 오전 10:58", "26. 12. 28. 오후 10:58"}));
    // Every digit counts as the widest one: no size written alike is wider.
    const QFontMetricsF metrics(QApplication::font());
    // The digits of this text do not matter, only their places: each counts as the widest digit,
    // so one bound holds for every text of the same shape below.
    const int bound = WidthWithWidestDigits(QStringLiteral("1,011.11 KiB"), korean, metrics);
    for (const char* other : {"1,011.11 KiB", "1,023.99 KiB", "8,888.88 KiB", "0,000.00 KiB",
                              "4,444.44 KiB", "7,777.77 KiB"}) {
        EXPECT_GE(bound, metrics.horizontalAdvance(QString::fromUtf8(other))) << other;
        // Keeps the bound from being wastefully wide: the text has six digits, and each can add
        // less than one maximum character width.
        EXPECT_LT(bound,
                  metrics.horizontalAdvance(QString::fromUtf8(other)) + 6 * metrics.maxWidth())
            << other;
    }
    // With no digits to widen, the result is the plain width rounded up to a whole pixel.
    EXPECT_EQ(WidthWithWidestDigits(QStringLiteral("KiB"), korean, metrics),
              std::ceil(metrics.horizontalAdvance(QStringLiteral("KiB"))));
}

// What a cell of `view` needs to show `text` uncut, by the view's own style.
int CellWidth(const QTreeView& view, const QString& text) {
    QStyleOptionViewItem option;
    option.initFrom(&view);
    // The style lays out the text with this font, and initFrom does not set it.
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    option.text = text;
    // Without this flag the style takes the cell to have no text and leaves it out of the width.
    option.features = QStyleOptionViewItem::HasDisplay;
    return view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view).width();
}

// The size, type and time texts of a row, by name.
struct Row {
    QString size;
    QString type;
    QString time;
};

// Takes a copy of the texts shown under the view's root, so the result stays usable after the
// dialog is gone. Keying by name makes it independent of the order the view sorts in.
std::map<QString, Row> RowsOf(const QTreeView& view) {
    std::map<QString, Row> rows;
    const QAbstractItemModel* model = view.model();
    const QModelIndex root = view.rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const auto text = [&](int column) {
            return model->index(row, column, root).data().toString();
        };
        rows[text(0)] = Row{text(kSizeColumn), text(kTypeColumn), text(kDateColumn)};
    }
    return rows;
}

// The sizes are chosen for their texts: 500 stays in bytes, 24,000 / 1,024 = 23.4375 shows as
// 23.44 KiB, and 1,048,000 / 1,024 = 1,023.4375 lies just below one MiB and so gives a nearly
// longest size.
TEST(RealFileDialog, WritesSizesTypesAndTimesInKoreanInColumnsThatHoldThem) {
    const fixtures::ScratchFolder scratch;
    const CurrentFolder here(scratch.Path());
    const std::vector<std::pair<std::string, std::size_t>> files{
        {"tiny.bmp", 500}, {"small.bmp", 24'000}, {"big.bmp", 1'048'000}};
    for (const auto& [name, size] : files) {
        fixtures::WriteBytes(scratch / name, std::vector<std::uint8_t>(size, 'B'));
    }
    std::filesystem::create_directory(scratch / "그림");
    {
        QFile small(QString::fromStdString((scratch / "small.bmp").string()));
        // The time can only be set on an open file. ReadWrite keeps the contents, where WriteOnly
        // alone would empty the file and change its size.
        ASSERT_TRUE(small.open(QIODevice::ReadWrite));
        ASSERT_TRUE(small.setFileTime(QDateTime(QDate(2026, 12, 18), QTime(15, 4)),
                                      QFileDevice::FileModificationTime));
    }

    // Declared outside the callback, because the texts are checked again after the dialog has
    // closed.
    std::map<QString, Row> rows;
    // A failed ASSERT inside the callback leaves only the callback, so this flag shows that it ran
    // to its end.
    bool checked = false;
    QtModalServices modals;
    // Set up before ChooseBitmapFile, which does not return until the dialog is closed.
    WhenModalShown([&](QWidget* modal) {
        auto* dialog = dynamic_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->locale(), ProgramLocale());
        QTreeView* view = nullptr;
        // The dialog may hold other tree views; the one wanted has a model with enough columns to
        // reach the date.
        for (QTreeView* candidate : dialog->findChildren<QTreeView*>()) {
            if (candidate->model() != nullptr && candidate->model()->columnCount() > kDateColumn) {
                view = candidate;
            }
        }
        ASSERT_NE(view, nullptr) << "no detail view";
        // The folder is read in the background.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // Read afresh on each poll. The four rows are three files and a folder, and the size
            // is tested first so that the lookups by name, which insert what they do not find,
            // come after it.
            rows = RowsOf(*view);
            return rows.size() == 4 && rows["big.bmp"].size == QStringLiteral("1,023.44 KiB") &&
                   !rows["small.bmp"].time.isEmpty() && !rows["그림"].type.isEmpty();
        }));
        const QHeaderView* header = view->header();
        for (const auto& [name, row] : rows) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_LE(CellWidth(*view, row.size), header->sectionSize(kSizeColumn));
            EXPECT_LE(CellWidth(*view, row.type), header->sectionSize(kTypeColumn));
            EXPECT_LE(CellWidth(*view, row.time), header->sectionSize(kDateColumn));
        }
        // And the longest a size or a time can be.
        for (const QString& size : {QStringLiteral("1,023.99 KiB"), QStringLiteral("1,023.99 PiB"),
                                    QStringLiteral("1,023 바이트")}) {
            // None of these texts need be in the folder: the columns must have room for files that
            // appear later or lie elsewhere.
            EXPECT_LE(CellWidth(*view, size), header->sectionSize(kSizeColumn))
                << size.toStdString();
        }
        EXPECT_LE(CellWidth(*view, QStringLiteral("26. 12. 28. 오후 10:58")),
                  header->sectionSize(kDateColumn));
        // Every column in sight, with no scrolling.
        EXPECT_LE(header->length(), view->viewport()->width());
        checked = true;
        // Closes the dialog as a cancel would, which lets ChooseBitmapFile return without a
        // choice.
        dialog->reject();
    });
    EXPECT_FALSE(modals.ChooseBitmapFile());
    EXPECT_TRUE(checked);
    EXPECT_EQ(rows["tiny.bmp"].size.toStdString(), "500 바이트");
    EXPECT_EQ(rows["small.bmp"].size.toStdString(), "23.44 KiB");
    EXPECT_EQ(rows["그림"].size.toStdString(), "") << "a folder has no size";
    EXPECT_EQ(rows["small.bmp"].type.toStdString(), "Windows BMP 그림");
    EXPECT_EQ(rows["그림"].type.toStdString(), "폴더");
    // 15:04 was set, so this checks the twelve-hour clock, the word for the afternoon and an hour
    // without a leading zero.
    EXPECT_EQ(rows["small.bmp"].time.toStdString(), "26. 12. 18. 오후 3:04");
}

}  // namespace
}  // namespace kestrin::ui::test
