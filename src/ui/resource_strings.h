// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace kestrin::ui {

// String IDS_ABOUTBOX: the system-menu item that opens the about box; A is
// its mnemonic letter.
inline QString AboutMenuText() {
    return QStringLiteral("Bmp를 NDS에서 쓰는 파일로.. 정보(&A)...");
}

}  // namespace kestrin::ui
