// SPDX-License-Identifier: MIT
#pragma once

namespace kestrin::ui {

// The program keeps nothing between runs, but Qt's file and colour dialogs
// store their state in a settings file of their own. This points every user
// settings file at a place that cannot be created, so nothing is written and
// nothing from an earlier run is read. Call before the first dialog.
void KeepNoSettings();

}  // namespace kestrin::ui
