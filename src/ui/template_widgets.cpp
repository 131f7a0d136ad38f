// SPDX-License-Identifier: MIT
#include "ui/template_widgets.h"

#include <qdrawutil.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kestrin::ui {
namespace {

constexpr QChar kLineCharacter(0x2500);
// An etched frame: a dark line and a light one beside it.
constexpr int kFrameLineWidth = 2;

// A run of the text that is all line characters, or holds none.
struct RulerPiece {
    QString text;
    bool line = false;
    double advance = 0;
};

std::vector<RulerPiece> RulerPieces(const QString& text, const QFontMetricsF& metrics) {
    std::vector<RulerPiece> pieces;
    for (const QChar c : text) {
        const bool line = c == kLineCharacter;
        if (pieces.empty() || pieces.back().line != line) pieces.push_back(RulerPiece{{}, line, 0});
        pieces.back().text += c;
    }
    for (RulerPiece& piece : pieces) piece.advance = metrics.horizontalAdvance(piece.text);
    return pieces;
}

}  // namespace

StaticText::StaticText(const QString& text, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), text_(text), alignment_(alignment) {
    setFocusPolicy(Qt::NoFocus);
}

void StaticText::setText(const QString& text) {
    text_ = text;
    FitToText();
    update();
}

void StaticText::SetTemplateGeometry(const QRect& geometry) {
    templateGeometry_ = geometry;
    FitToText();
}

QSize StaticText::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height());
}

bool StaticText::IsRuler() const {
    return !text_.contains(QLatin1Char('\n')) && text_.contains(kLineCharacter);
}

void StaticText::SetLineEnd(int parentX) {
    lineEnd_ = parentX;
    update();
}

void StaticText::FitToText() {
    QRect fitted = templateGeometry_;
    const bool oneLineHigh = templateGeometry_.height() < 2 * fontMetrics().height();
    const int needed = sizeHint().width();
    if (oneLineHigh && needed > templateGeometry_.width()) {
        fitted.setWidth(needed);
        if (alignment_ & Qt::AlignRight) {
            fitted.moveRight(templateGeometry_.right());
        } else if (alignment_ & Qt::AlignHCenter) {
            fitted.moveLeft(templateGeometry_.center().x() - needed / 2);
        }
    }
    setGeometry(fitted);
}

int StaticText::ColumnLines() const {
    QTextLayout layout(text_, font());
    QTextOption option(alignment_);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    bool column = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        column = column && text_.mid(line.textStart(), line.textLength()).trimmed().size() <= 1;
        ++lines;
    }
    layout.endLayout();
    return column && lines > 1 ? lines : 0;
}

void StaticText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    QTextOption option(alignment_ | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const int columnLines = ColumnLines();
    if (columnLines == 0 && IsRuler()) {
        DrawRuler(painter);
        return;
    }
    if (columnLines == 0) {
        painter.drawText(QRectF(rect()), text_, option);
        return;
    }
    // A column of single characters is a ruler: it runs the height the template
    // gives it, as it does in the template's font, so its lines are spread
    // over that height rather than stacked at this font's line height.
    const double pitch = std::max(static_cast<double>(fontMetrics().height()),
                                  static_cast<double>(height()) / columnLines);
    QTextLayout layout(text_, font());
    layout.setTextOption(option);
    layout.beginLayout();
    int index = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        line.setPosition(QPointF(0, pitch * index++));
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
}

void StaticText::DrawRuler(QPainter& painter) const {
    // The template's font gives the line another length than the fonts found
    // here: the caption is kept as it is and the runs of line characters take
    // up the difference. Each run repeats its character unscaled, so that it
    // stays crisp, and is cut where its share ends. The ends are placed by
    // their ink, so that a corner's stroke, not the empty half of its cell,
    // marks the end.
    const QFontMetricsF metrics(font());
    const std::vector<RulerPiece> pieces = RulerPieces(text_, metrics);
    double lines = 0;
    double others = 0;
    for (const RulerPiece& piece : pieces) (piece.line ? lines : others) += piece.advance;
    const double leftBearing = metrics.leftBearing(text_.front());
    const double rightBearing = metrics.rightBearing(text_.back());
    const double end = lineEnd_ ? *lineEnd_ - x() : width();
    const double stretchedLines = end - others + leftBearing + rightBearing;
    const double scale = stretchedLines > 0 && lines > 0 ? stretchedLines / lines : 1.0;
    // At least a pixel, so that a font without the character still fills the share.
    const double lineAdvance = std::max(1.0, metrics.horizontalAdvance(kLineCharacter));
    const int baseline = fontMetrics().ascent();
    double at = -leftBearing;
    for (const RulerPiece& piece : pieces) {
        const double start = std::round(at);
        if (!piece.line) {
            painter.drawText(QPointF(start, baseline), piece.text);
            at += piece.advance;
            continue;
        }
        const double share = piece.advance * scale;
        const auto count = static_cast<qsizetype>(std::ceil(share / lineAdvance));
        painter.save();
        painter.setClipRect(QRectF(start, 0, std::round(at + share) - start, height()));
        painter.drawText(QPointF(start, baseline), QString(count, kLineCharacter));
        painter.restore();
        at += share;
    }
}

GroupFrame::GroupFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    setFocusPolicy(Qt::NoFocus);
}

QRect GroupFrame::FrameRect() const {
    const int line = fontMetrics().height() / 2;
    return QRect(0, line, width(), height() - line);
}

QRect GroupFrame::Interior() const {
    return FrameRect().adjusted(kFrameLineWidth, kFrameLineWidth, -kFrameLineWidth,
                                -kFrameLineWidth);
}

QRect GroupFrame::CaptionRect() const {
    const QFontMetrics metrics = fontMetrics();
    const int inset = metrics.averageCharWidth();
    return QRect(inset, 0, std::min(metrics.horizontalAdvance(title()), width() - 2 * inset),
                 metrics.height());
}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect caption = CaptionRect();
    // The line stops a little short of the caption on either side.
    const int gap = std::max(1, fontMetrics().averageCharWidth() / 3);
    painter.setClipRegion(QRegion(rect()).subtracted(caption.adjusted(-gap, 0, gap, 0)));
    qDrawShadeRect(&painter, FrameRect(), palette(), true, kFrameLineWidth / 2, 0);
    painter.setClipping(false);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title());
}

void MultilineButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect textArea = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    QTextOption textOption(Qt::AlignCenter);
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(QRectF(textArea), caption, textOption);
}

AutoRadio::AutoRadio(const QString& caption, std::function<void()> onUserSelect, QWidget* parent)
    : QRadioButton(caption, parent), onUserSelect_(std::move(onUserSelect)) {
    // Every radio is a child of the dialog; Qt's own exclusion would join all
    // of them into one group.
    setAutoExclusive(false);
}

void AutoRadio::nextCheckState() {
    setChecked(true);
    onUserSelect_();
}

}  // namespace kestrin::ui
