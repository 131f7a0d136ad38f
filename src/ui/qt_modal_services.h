// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "ui/modal_services.h"

namespace kestrin::ui {

// The modal boxes as Qt shows them, owned by `owner`.
class QtModalServices : public ModalServices {
  public:
    void SetOwner(QWidget* owner) { owner_ = owner; }

    void ShowMessage(const std::string& text) override;
    std::optional<std::string> ChooseBitmapFile() override;
    std::optional<QColor> ChooseColor(const QColor& initial) override;
    void RunAboutBox() override;

  private:
    QWidget* owner_ = nullptr;
};

}  // namespace kestrin::ui
