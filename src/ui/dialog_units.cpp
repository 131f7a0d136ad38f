// SPDX-License-Identifier: MIT
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace kestrin::ui {
namespace {

// Turns dialog units into pixels and picks a font that fits them. ForResolution scales the 96 DPI
// base measures to a resolution, and the conversions multiply by the result. DialogFont works back
// from the base height to the resolution, so the text follows the same scale as the layout.
constexpr double kTemplateDotsPerInch = 96.0;
// The template font's average character width and line height at 96 DPI.
constexpr double kBaseWidthAt96 = 7.0;
constexpr double kBaseHeightAt96 = 12.0;
constexpr double kPointsPerInch = 72.0;

// Half a pixel rounds away from zero, as dialog units always have.
int RoundedPixels(int units, double base, int unitsPerBase) {
    return static_cast<int>(std::lround(units * base / unitsPerBase));
}

}  // namespace

DialogUnits DialogUnits::ForResolution(double dotsPerInchX, double dotsPerInchY) {
    return DialogUnits(kBaseWidthAt96 * dotsPerInchX / kTemplateDotsPerInch,
                       kBaseHeightAt96 * dotsPerInchY / kTemplateDotsPerInch);
}

DialogUnits DialogUnits::ForScreen(const QScreen* screen) {
    if (screen == nullptr) return ForResolution(kTemplateDotsPerInch, kTemplateDotsPerInch);
    return ForResolution(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY());
}

int DialogUnits::ToPixelsX(int units) const {
    return RoundedPixels(units, baseWidth_, 4);
}
int DialogUnits::ToPixelsY(int units) const {
    return RoundedPixels(units, baseHeight_, 8);
}

// Position and size round apart, so a right edge can differ by a pixel from the rounded sum: at 96
// DPI x 355 and width 39 give 621 + 68 = 689, while 394 units give 690.
QRect DialogUnits::ToPixels(const DialogUnitRect& rect) const {
    return QRect(ToPixelsX(rect.x), ToPixelsY(rect.y), ToPixelsX(rect.width),
                 ToPixelsY(rect.height));
}

QSize DialogUnits::ToPixels(int width, int height) const {
    return QSize(ToPixelsX(width), ToPixelsY(height));
}

QFont DialogFont(const DialogTemplate& dialog, const DialogUnits& units) {
    QFont font;
    font.setFamilies(
        {QString::fromUtf8(dialog.fontFace.data(), static_cast<qsizetype>(dialog.fontFace.size())),
         QStringLiteral("Gulim"), QStringLiteral("NanumGothic"),
         QStringLiteral("Noto Sans CJK KR")});
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    // The template's point size in the pixels of the resolution the units stand for.
    const double dotsPerInchY = units.baseHeight() / kBaseHeightAt96 * kTemplateDotsPerInch;
    // Nine points at 96 DPI are 12 pixels. The lower limit is there because Qt takes no pixel size
    // of zero or less.
    int pixelSize = std::max(
        1, static_cast<int>(std::lround(dialog.fontPointSize * dotsPerInchY / kPointsPerInch)));
    font.setPixelSize(pixelSize);
    // Measured anew for each size, since the face actually found decides the height; at 1 pixel it
    // stops even if the line is still too tall.
    while (pixelSize > 1 && QFontMetrics(font).height() > units.LineHeight()) {
        font.setPixelSize(--pixelSize);
    }
    return font;
}

}  // namespace kestrin::ui
