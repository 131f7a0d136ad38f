// SPDX-License-Identifier: MIT
#include "ui/file_dialog_columns.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <cmath>

namespace kestrin::ui {
namespace {

// Qt 6 looks up the type names of what is not a file (a folder, a drive, a
// link) under its icon provider's context, where Qt's Korean catalogue does
// not hold them; it does under the file dialog's, where Qt 5 looked them up.
// A name found translated already stays as it is. A file's type is the MIME
// database's comment, in the default locale already.
QString TranslatedTypeName(const QString& name, bool file) {
    if (file) return name;
    return QCoreApplication::translate("QFileDialog", name.toUtf8().constData());
}

// The file system model's rows with the size and modification time written
// in `locale`, and every type name translated.
class LocaleFileColumns : public QIdentityProxyModel {
  public:
    LocaleFileColumns(const QLocale& locale, QObject* parent)
        : QIdentityProxyModel(parent), locale_(locale) {}

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr) {
            return QIdentityProxyModel::data(index, role);
        }
        const QModelIndex file = mapToSource(index);
        // A folder has no size to show.
        if (index.column() == kSizeColumn && !files->isDir(file)) {
            return locale_.formattedDataSize(files->size(file));
        }
        if (index.column() == kTypeColumn) {
            return TranslatedTypeName(QIdentityProxyModel::data(index, role).toString(),
                                      files->fileInfo(file).isFile());
        }
        if (index.column() == kDateColumn) {
            return locale_.toString(files->lastModified(file), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }

  private:
    QLocale locale_;
};

}  // namespace

QStringList LongestSizeTexts(const QLocale& locale) {
    // 1023 of a unit has the most digits before the next unit takes over.
    QStringList texts;
    for (int power = 0; power <= 5; ++power) {
        texts.append(locale.formattedDataSize(qint64{1023} << (10 * power)));
    }
    return texts;
}

QStringList LongestTimeTexts(const QLocale& locale) {
    // Two digits in every field; the hour once before noon and once after,
    // where a locale names the half of the day.
    const QDate date(2026, 12, 28);
    return {locale.toString(QDateTime(date, QTime(10, 58)), QLocale::ShortFormat),
            locale.toString(QDateTime(date, QTime(22, 58)), QLocale::ShortFormat)};
}

int WidthWithWidestDigits(const QString& text, const QLocale& locale,
                          const QFontMetricsF& metrics) {
    QStringList digits;
    for (int digit = 0; digit <= 9; ++digit) digits.append(locale.toString(digit));
    const QString widest = *std::max_element(
        digits.begin(), digits.end(), [&](const QString& left, const QString& right) {
            return metrics.horizontalAdvance(left) < metrics.horizontalAdvance(right);
        });
    QString widened;
    for (const QChar c : text) {
        if (digits.contains(QString(c))) {
            widened += widest;
        } else {
            widened += c;
        }
    }
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(widened)));
}

void ShowFileColumnsInLocale(QFileDialog& dialog, const QStringList& typeNames) {
    const QLocale locale = dialog.locale();
    auto* columns = new LocaleFileColumns(locale, &dialog);
    dialog.setProxyModel(columns);
    QStringList types = typeNames;
    if (const QAbstractFileIconProvider* icons = dialog.iconProvider()) {
        types.append(
            TranslatedTypeName(icons->type(QFileInfo(dialog.directory().absolutePath())), false));
    }
    const QStringList sizes = LongestSizeTexts(locale);
    const QStringList times = LongestTimeTexts(locale);
    int growth = 0;
    for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
        if (view->model() != columns) continue;
        const QFontMetricsF metrics(view->font());
        // Qt's item views keep the focus frame's margin and a pixel more
        // clear on either side of a cell's text.
        const int margins =
            2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        QHeaderView* header = view->header();
        const int before = header->length();
        const auto fit = [&](int column, const QStringList& texts) {
            int width = std::max(header->sectionSize(column), header->sectionSizeHint(column));
            for (const QString& text : texts) {
                width = std::max(width, WidthWithWidestDigits(text, locale, metrics) + margins);
            }
            header->resizeSection(column, width);
        };
        fit(kSizeColumn, sizes);
        fit(kTypeColumn, types);
        fit(kDateColumn, times);
        growth = std::max(growth, header->length() - before);
    }
    // Wider by as much as its columns grew, the dialog shows them all where
    // it showed Qt's: no column hides behind a scroll bar.
    QSize size = dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint();
    size.rwidth() += growth;
    if (const QScreen* screen = dialog.screen()) {
        size.setWidth(std::min(size.width(), screen->availableGeometry().width()));
    }
    dialog.resize(size);
}

}  // namespace kestrin::ui
