// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

namespace kestrin::ui {

// IDR_MAINFRAME: the application icon at 16, 32 and 48 pixels.
QIcon ApplicationIcon();

}  // namespace kestrin::ui
