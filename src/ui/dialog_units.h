// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "ui/dialog_template.h"

class QScreen;

namespace kestrin::ui {

// Dialog units: a horizontal unit is a quarter of the base width, a vertical
// unit an eighth of the base height. The base is the template font's average
// character width and line height, so a template keeps its proportions.
class DialogUnits {
  public:
    DialogUnits(double baseWidth, double baseHeight)
        : baseWidth_(baseWidth), baseHeight_(baseHeight) {}

    // What the template's font gives at `dotsPerInchX` x `dotsPerInchY`. The
    // font itself is rarely installed here, and the rulers of the main dialog
    // mark pixel sizes only with its measures: 7 x 12 pixels at 96 DPI.
    static DialogUnits ForResolution(double dotsPerInchX, double dotsPerInchY);
    // The same for the screen the dialog opens on (96 DPI without one).
    static DialogUnits ForScreen(const QScreen* screen);

    double baseWidth() const { return baseWidth_; }
    double baseHeight() const { return baseHeight_; }
    // Pixels of one line of text: eight vertical units.
    int LineHeight() const { return ToPixelsY(8); }

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(const DialogUnitRect& rect) const;
    QSize ToPixels(int width, int height) const;

  private:
    double baseWidth_;
    double baseHeight_;
};

// The template's face where installed, otherwise a Korean font the setup
// script installs, so that no caption turns into empty boxes. Its size is the
// template's, made smaller where needed until a line of it fits the line of
// `units`: the fonts found here are taller than the template's for their size.
QFont DialogFont(const DialogTemplate& dialog, const DialogUnits& units);

}  // namespace kestrin::ui
