// SPDX-License-Identifier: MIT
#include "ui/qt_modal_services.h"

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStringList>

#include "ui/about_dlg.h"
#include "ui/file_dialog_columns.h"

namespace kestrin::ui {

void QtModalServices::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Kestrin"), QString::fromStdString(text),
                    QMessageBox::Ok, owner_);
    box.exec();
}

std::optional<std::string> QtModalServices::ChooseBitmapFile() {
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The chosen name need not exist; the load step tells what is wrong with it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Image(*.bmp)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ShowFileColumnsInLocale(
        dialog, {QMimeDatabase().mimeTypeForName(QStringLiteral("image/bmp")).comment()});
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return QFile::encodeName(chosen.front()).toStdString();
}

std::optional<QColor> QtModalServices::ChooseColor(const QColor& initial) {
    // Qt's own dialog always shows its custom colours; they are Qt's static
    // ones, kept for the run.
    QColorDialog dialog(initial, owner_);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedColor();
}

void QtModalServices::RunAboutBox() {
    CAboutDlg about(owner_);
    about.DoModal();
}

}  // namespace kestrin::ui
