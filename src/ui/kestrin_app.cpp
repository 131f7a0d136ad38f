// SPDX-License-Identifier: MIT
#include "ui/kestrin_app.h"

#include <QTranslator>
#include <iostream>

#include "core/files/stop_signals.h"
#include "ui/kestrin_dlg.h"
#include "ui/platform_translation.h"
#include "ui/qt_modal_services.h"
#include "ui/settings_guard.h"

namespace kestrin::ui {

bool CKestrinApp::InitInstance() {
    // The dialog's exports commit as the command line's do, and need the
    // same: no end by the file-size limit, no signal between two renames.
    HandleSignalsForExports();
    KeepNoSettings();
    UseProgramLocale();
    QTranslator platformTexts;
    if (const auto problem = InstallPlatformTranslation(platformTexts, QtTranslationsFolder())) {
        std::cerr << "kestrin: " << *problem << std::endl;
    }
    QtModalServices modals;
    CKestrinDlg dialog(modals, nullptr);
    modals.SetOwner(&dialog);
    dialog.DoModal();
    exitStatus_ = dialog.QuitRequestCode().value_or(0);
    return false;
}

}  // namespace kestrin::ui
