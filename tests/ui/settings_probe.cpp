// SPDX-License-Identifier: MIT
// Opens Qt's file and colour dialogs the way the program does, defines a
// custom colour and exits; with --without-guard it skips KeepNoSettings so the
// test can see that it would otherwise find a settings file.
#include <QApplication>
#include <QColorDialog>
#include <QTimer>
#include <cstring>

#include "ui/qt_modal_services.h"
#include "ui/settings_guard.h"

int main(int argc, char** argv) {
    const bool guarded = !(argc > 1 && std::strcmp(argv[1], "--without-guard") == 0);
    QApplication application(argc, argv);
    if (guarded) kestrin::ui::KeepNoSettings();
    kestrin::ui::QtModalServices modals;
    QColorDialog::setCustomColor(0, QColor(1, 2, 3));
    // Each dialog is answered as soon as it is up.
    const auto cancelNextModal = [] {
        QTimer::singleShot(50, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
    };
    cancelNextModal();
    modals.ChooseBitmapFile();
    cancelNextModal();
    modals.ChooseColor(QColor(0, 255, 0));
    return 0;
}
