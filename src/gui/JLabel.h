// A text label that takes colours and font styles of its own while the pointer is over it:
// the links in the window's credit line.
#pragma once

#include "core/colors.h"

#include <QLabel>

// The colour a TColor stands for, system colours taken from the widget's palette.
QColor toQColor(TColor color, const QPalette& palette);

class TJLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(uint OnMoveBColor READ OnMoveBColor WRITE setOnMoveBColor)
    Q_PROPERTY(uint OffMoveBColor READ OffMoveBColor WRITE setOffMoveBColor)
    Q_PROPERTY(uint OnMoveFColor READ OnMoveFColor WRITE setOnMoveFColor)
    Q_PROPERTY(uint OffMoveFColor READ OffMoveFColor WRITE setOffMoveFColor)
    Q_PROPERTY(uint OnStyles READ OnStyles WRITE setOnStyles)
    Q_PROPERTY(bool OnEnabled READ OnEnabled WRITE setOnEnabled)

public:
    explicit TJLabel(QWidget* parent = nullptr);

    TColor OnMoveBColor() const { return FOnMoveBColor; }
    TColor OffMoveBColor() const { return FOffMoveBColor; }
    TColor OnMoveFColor() const { return FOnMoveFColor; }
    TColor OffMoveFColor() const { return FOffMoveFColor; }
    uint OnStyles() const { return FOnStyles; }
    bool OnEnabled() const { return FOnEnabled; }

    void setOnMoveBColor(uint color);
    void setOffMoveBColor(uint color);
    void setOnMoveFColor(uint color);
    void setOffMoveFColor(uint color);
    void setOnStyles(uint styles);
    void setOnEnabled(bool enabled);

signals:
    void clicked();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool holdsCapture() const;
    bool isOutside(QPoint point) const;
    void showLook(TColor background, TColor text, TFontStyles styles);
    void setBackgroundColor(TColor color);
    void setTextColor(TColor color);
    void setFontStyles(TFontStyles styles);
    QColor resolve(TColor color) const;

    TColor FOnMoveBColor = 0;
    TColor FOffMoveBColor = 0;
    TColor FOnMoveFColor = 0;
    TColor FOffMoveFColor = 0;
    TFontStyles FOnStyles = 0;
    bool FOnEnabled = false;
    bool FMouseInside = false;
    // The left button went down on the label, so its release may be a click.
    bool FLeftPressed = false;
};
