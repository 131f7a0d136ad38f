#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "ui/dialog_template.h"

namespace kestrin::ui {

// Dialog units of one font: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height, so a
// template keeps its proportions whatever font and screen resolution it meets.
class DialogUnits {
  public:
    DialogUnits(int averageCharWidth, int charHeight)
        : averageCharWidth_(averageCharWidth), charHeight_(charHeight) {}

    static DialogUnits ForFont(const QFont& font);

    int averageCharWidth() const { return averageCharWidth_; }
    int charHeight() const { return charHeight_; }

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(const DialogUnitRect& rect) const;
    QSize ToPixels(int width, int height) const;

  private:
    int averageCharWidth_;
    int charHeight_;
};

// The template's font: its face where installed, otherwise a Korean font the
// setup script installs, so that no caption turns into empty boxes.
QFont DialogFont(const DialogTemplate& dialog);

}  // namespace kestrin::ui
