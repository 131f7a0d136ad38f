// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <optional>
#include <string>

namespace kestrin::ui {

// The modal parts of the platform that handlers use. Each call runs a nested
// modal loop and returns once the user has closed the box. Tests replace the
// whole set with a script.
class ModalServices {
  public:
    virtual ~ModalServices() = default;

    // A box with the text, an OK button only, the warning icon and the
    // program's name as caption.
    virtual void ShowMessage(const std::string& text) = 0;
    // The file-open dialog with the one filter "Image(*.bmp)"; a typed name of a
    // file that does not exist is accepted too. Nothing when cancelled.
    virtual std::optional<std::string> ChooseBitmapFile() = 0;
    // The colour dialog at `initial` with its custom colours shown. Nothing when
    // cancelled.
    virtual std::optional<QColor> ChooseColor(const QColor& initial) = 0;
    // The about box, until it is closed.
    virtual void RunAboutBox() = 0;
};

}  // namespace kestrin::ui
