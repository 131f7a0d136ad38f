#include "ui/template_widgets.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextOption>
#include <utility>

namespace kestrin::ui {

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

void StaticText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    QTextOption option(alignment_ | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(rect()), text_, option);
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
