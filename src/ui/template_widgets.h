// SPDX-License-Identifier: MIT
#pragma once

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace kestrin::ui {

// A static text control. It wraps at word boundaries and, where a single word
// is wider than the control, between characters, so that a text five units
// wide stands as a column of single characters, spread over the control's
// height. A control one line high
// widens, away from its aligned edge, where its text is wider than the
// template allows: the fonts found here are wider than the template's.
// A line of text holding runs of the horizontal line character is a ruler:
// its runs are stretched, its other characters drawn as they are, so that
// what it draws reaches from the control's left edge to its line end.
class StaticText : public QWidget {
  public:
    StaticText(const QString& text, Qt::Alignment alignment, QWidget* parent);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    Qt::Alignment alignment() const { return alignment_; }
    // The rectangle the template gives, in pixels.
    void SetTemplateGeometry(const QRect& geometry);
    QSize sizeHint() const override;
    // Whether the text is one line holding the horizontal line character.
    bool IsRuler() const;
    // Where a ruler's drawing ends, in the parent's pixels; by default at the
    // control's right edge.
    void SetLineEnd(int parentX);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void FitToText();
    // The number of lines where the text wraps to one character per line, else 0.
    int ColumnLines() const;
    void DrawRuler(QPainter& painter) const;

    QString text_;
    Qt::Alignment alignment_;
    QRect templateGeometry_;
    std::optional<int> lineEnd_;
};

// A group box as the template's platform draws it: the template's rectangle
// is the frame, whose top line runs through the middle of the caption's line,
// and the caption stands on that line a character in from the left, the line
// broken around it. Qt's styles draw the frame below the caption instead,
// which moves it down into the controls the template places inside.
class GroupFrame : public QGroupBox {
  public:
    GroupFrame(const QString& caption, QWidget* parent);

    // The frame's outer edge, in the box's pixels.
    QRect FrameRect() const;
    // What lies inside the frame's lines, in the box's pixels.
    QRect Interior() const;
    // Where the caption is drawn, in the box's pixels.
    QRect CaptionRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A push button whose caption wraps onto further lines where one cannot hold it.
class MultilineButton : public QPushButton {
  public:
    MultilineButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A radio that the user selects but never clears by clicking it again. Its
// group partners are cleared by `onUserSelect`, so a state set by the program
// changes only the radio addressed.
class AutoRadio : public QRadioButton {
  public:
    AutoRadio(const QString& caption, std::function<void()> onUserSelect, QWidget* parent);

  protected:
    void nextCheckState() override;

  private:
    std::function<void()> onUserSelect_;
};

}  // namespace kestrin::ui
