#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kestrin::ui {
namespace {

// a * b / c rounded half away from zero, without intermediate overflow.
int ScaleRounded(int a, int b, int c) {
    const std::int64_t product = std::int64_t{a} * b;
    const std::int64_t half = c / 2;
    const std::int64_t rounded = product >= 0 ? (product + half) / c : (product - half) / c;
    return static_cast<int>(rounded);
}

}  // namespace

DialogUnits DialogUnits::ForFont(const QFont& font) {
    // The average width of the 52 Latin letters, rounded to whole pixels: the
    // measure dialog units have always been based on.
    const QFontMetrics metrics(font);
    const int alphabetWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogUnits((alphabetWidth / 26 + 1) / 2, metrics.height());
}

int DialogUnits::ToPixelsX(int units) const {
    return ScaleRounded(units, averageCharWidth_, 4);
}
int DialogUnits::ToPixelsY(int units) const {
    return ScaleRounded(units, charHeight_, 8);
}

QRect DialogUnits::ToPixels(const DialogUnitRect& rect) const {
    return QRect(ToPixelsX(rect.x), ToPixelsY(rect.y), ToPixelsX(rect.width),
                 ToPixelsY(rect.height));
}

QSize DialogUnits::ToPixels(int width, int height) const {
    return QSize(ToPixelsX(width), ToPixelsY(height));
}

QFont DialogFont(const DialogTemplate& dialog) {
    QFont font;
    font.setFamilies(
        {QString::fromUtf8(dialog.fontFace.data(), static_cast<qsizetype>(dialog.fontFace.size())),
         QStringLiteral("Gulim"), QStringLiteral("NanumGothic"),
         QStringLiteral("Noto Sans CJK KR")});
    font.setPointSize(dialog.fontPointSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

}  // namespace kestrin::ui
