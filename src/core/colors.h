// Colours and font styles as the window's layout gives them, for every window: a colour is a
// 32-bit value, RGB with red in the lowest byte, or a system colour (top byte 0x80, lowest
// byte the system colour index) that each window resolves when it draws.
#pragma once

#include <cstdint>

using TColor = std::uint32_t;
constexpr TColor clGray = 0x00808080;
constexpr TColor clBlue = 0x00FF0000;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clBtnFace = 0x8000000F;

// True for a system colour; its index is then `systemColorIndex(color)`.
constexpr bool isSystemColor(TColor color) {
    return (color & 0xFF000000u) == 0x80000000u;
}
constexpr unsigned systemColorIndex(TColor color) {
    return color & 0xFFu;
}

// Font styles as a set held in one byte.
using TFontStyles = std::uint8_t;
constexpr TFontStyles fsBold = 0x01;
constexpr TFontStyles fsItalic = 0x02;
constexpr TFontStyles fsUnderline = 0x04;
constexpr TFontStyles fsStrikeOut = 0x08;
