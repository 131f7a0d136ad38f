// SPDX-License-Identifier: MIT
#pragma once

namespace kestrin::ui {

// The application: runs the main dialog modally and ends when it ends.
class CKestrinApp {
  public:
    // Runs the whole program; false, as there is no message loop of its own
    // to enter afterwards.
    bool InitInstance();
    // 0, or the code of the quit request that ended the dialog.
    int ExitStatus() const { return exitStatus_; }

  private:
    int exitStatus_ = 0;
};

}  // namespace kestrin::ui
