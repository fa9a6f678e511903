#include "JLabel.h"

// The pointer handling is filled in with the hover label work.

QColor toQColor(TColor color, const QPalette& palette) {
    if ((color & 0xFF000000u) == 0x80000000u) {
        switch (color & 0xFFu) {
        case 0x0F:
            return palette.color(QPalette::Button);
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TJLabel::TJLabel(QWidget* parent) : QLabel(parent) {}

void TJLabel::setOnMoveBColor(uint color) {
    if (FOnMoveBColor != color)
        FOnMoveBColor = color;
}
void TJLabel::setOffMoveBColor(uint color) {
    if (FOffMoveBColor != color)
        FOffMoveBColor = color;
}
void TJLabel::setOnMoveFColor(uint color) {
    if (FOnMoveFColor != color)
        FOnMoveFColor = color;
}
void TJLabel::setOffMoveFColor(uint color) {
    if (FOffMoveFColor != color)
        FOffMoveFColor = color;
}
void TJLabel::setOnStyles(uint styles) {
    FOnStyles = static_cast<TFontStyles>(styles);
}
void TJLabel::setOnEnabled(bool enabled) {
    FOnEnabled = enabled;
}
