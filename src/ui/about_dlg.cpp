// SPDX-License-Identifier: MIT
#include "ui/about_dlg.h"

#include "ui/app_icon.h"

namespace kestrin::ui {

// Builds the about box from its template with the application's icon; an empty message map means
// it handles no message itself.
const std::array<MessageMapEntry<CAboutDlg>, 0> CAboutDlg::kMessageMap{};

CAboutDlg::CAboutDlg(QWidget* parent) : DialogBase(AboutBoxTemplate(), parent) {
    setWindowIcon(ApplicationIcon());
}

bool CAboutDlg::Dispatch(const Message& message) {
    return DispatchThrough<CAboutDlg>(kMessageMap, *this, message);
}

}  // namespace kestrin::ui
