// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "ui/dialog_base.h"

namespace kestrin::ui {

// The about box: its template and an empty message map, so the base dialog
// handles everything and its button closes it.
class CAboutDlg : public DialogBase {
  public:
    explicit CAboutDlg(QWidget* parent);

  protected:
    bool Dispatch(const Message& message) override;

  private:
    static const std::array<MessageMapEntry<CAboutDlg>, 0> kMessageMap;
};

}  // namespace kestrin::ui
