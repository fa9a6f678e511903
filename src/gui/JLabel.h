// A text label that takes colours and font styles of its own while the pointer is over it:
// the links in the window's credit line.
#pragma once

#include "core/colors.h"
#include "core/hoverlink.h"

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

    TColor OnMoveBColor() const { return hover_.OnMoveBColor(); }
    TColor OffMoveBColor() const { return hover_.OffMoveBColor(); }
    TColor OnMoveFColor() const { return hover_.OnMoveFColor(); }
    TColor OffMoveFColor() const { return hover_.OffMoveFColor(); }
    uint OnStyles() const { return hover_.OnStyles(); }
    bool OnEnabled() const { return hover_.OnEnabled(); }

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
    // Does what the hover rules answered to an event, in their order; true for a click.
    bool carryOut(const hoverlink::Reaction& reaction);
    void showLook(const hoverlink::Look& look);
    void setBackgroundColor(TColor color);
    void setTextColor(TColor color);
    void setFontStyles(TFontStyles styles);
    QColor resolve(TColor color) const;

    hoverlink::HoverLink hover_;
};
