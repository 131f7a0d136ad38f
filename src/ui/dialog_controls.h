// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace kestrin::ui {

// What the handlers need of a dialog's controls, addressed by control number:
// button states, enabled states and texts. Texts are UTF-8.
class DialogControls {
  public:
    virtual ~DialogControls() = default;

    // Selected radio or ticked check box.
    virtual bool IsChecked(int controlNumber) const = 0;
    // Changes only the button addressed; a radio's group partners keep their state.
    virtual void SetChecked(int controlNumber, bool checked) = 0;
    virtual bool IsEnabled(int controlNumber) const = 0;
    virtual void SetEnabled(int controlNumber, bool enabled) = 0;
    virtual std::string Text(int controlNumber) const = 0;
    virtual void SetText(int controlNumber, const std::string& text) = 0;
};

// A handle on one control that data exchange attaches, like the wrapper of the
// transparent-colour button.
class ButtonHandle {
  public:
    void Attach(DialogControls& controls, int controlNumber) {
        controls_ = &controls;
        controlNumber_ = controlNumber;
    }
    bool IsAttached() const { return controls_ != nullptr; }
    void EnableWindow(bool enabled) { controls_->SetEnabled(controlNumber_, enabled); }

  private:
    DialogControls* controls_ = nullptr;
    int controlNumber_ = 0;
};

}  // namespace kestrin::ui
