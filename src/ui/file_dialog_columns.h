// SPDX-License-Identifier: MIT
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QFileDialog;
class QFontMetricsF;

namespace kestrin::ui {

// The columns of Qt's file system model, as its detail view shows them.
enum FileColumn : int { kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3 };

// Qt's file dialog writes sizes and modification times in the system's locale,
// whatever the application's, and gives its columns the widths of short
// English texts ("128.88 GB"), which cut longer ones short. This shows sizes
// and times in the dialog's own locale and widens the size, type and date
// columns of its detail view until the longest such texts fit, in the view's
// font: `typeNames` are the types the dialog lists (a folder's is added).
// `dialog` must use Qt's own widgets rather than the platform's dialog.
void ShowFileColumnsInLocale(QFileDialog& dialog, const QStringList& typeNames);

// The longest texts `locale` writes for a file size of each unit, bytes to
// PiB, and for a modification time (before noon and after).
QStringList LongestSizeTexts(const QLocale& locale);
QStringList LongestTimeTexts(const QLocale& locale);

// The width of `text` in `metrics`, in whole pixels, with each of `locale`'s digits as wide as
// its widest: the most that any value written alike can take.
int WidthWithWidestDigits(const QString& text, const QLocale& locale, const QFontMetricsF& metrics);

}  // namespace kestrin::ui
