#include "ui/kestrin_app.h"

#include "ui/kestrin_dlg.h"
#include "ui/qt_modal_services.h"
#include "ui/settings_guard.h"

namespace kestrin::ui {

bool CKestrinApp::InitInstance() {
    KeepNoSettings();
    QtModalServices modals;
    CKestrinDlg dialog(modals, nullptr);
    modals.SetOwner(&dialog);
    dialog.DoModal();
    exitStatus_ = dialog.QuitRequestCode().value_or(0);
    return false;
}

}  // namespace kestrin::ui
