// The rules of a hover link label, free of any toolkit: when it takes and releases the pointer
// capture, when it shows its hover look or its Off look, and what counts as a click. Each
// window's label tells it the facts of an event and carries out the `Reaction` it gets back.
#pragma once

#include "core/colors.h"

#include <optional>

namespace hoverlink {

// A look the label shows: its background, its text colour and its font styles.
struct Look {
    TColor background = 0;
    TColor text = 0;
    TFontStyles styles = 0;
};

// What the label must do after an event, in this order: take the capture, show the look,
// release the capture, report the click. A look shown always goes before a release, so a
// departure paints its Off look while the label still holds the pointer, and the capture
// is free before a click handler runs (it may open a dialog or another program).
struct Reaction {
    bool takeCapture = false;
    std::optional<Look> show;
    bool releaseCapture = false;
    bool click = false;
};

// A pointer movement as the label sees it: the point relative to its top-left corner (outside
// it while the label holds the capture), its present size, and its state.
struct Movement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool holdsCapture = false;
    bool enabled = true;
    bool visible = true;
    bool formActive = true;
};

// The hover test: Width and Height themselves still count as inside.
constexpr bool countsAsInside(int x, int y, int width, int height) {
    return x >= 0 && y >= 0 && x <= width && y <= height;
}

// The click test: a release point lies on the label from 0 up to, not including, its size.
constexpr bool liesOnLabel(int x, int y, int width, int height) {
    return x >= 0 && y >= 0 && x < width && y < height;
}

class HoverLink {
public:
    TColor OnMoveBColor() const { return FOnMoveBColor; }
    TColor OffMoveBColor() const { return FOffMoveBColor; }
    TColor OnMoveFColor() const { return FOnMoveFColor; }
    TColor OffMoveFColor() const { return FOffMoveFColor; }
    TFontStyles OnStyles() const { return FOnStyles; }
    bool OnEnabled() const { return FOnEnabled; }
    bool mouseInside() const { return FMouseInside; }
    bool leftPressed() const { return FLeftPressed; }

    // The setters only store: a new value shows from the next arrival or departure.
    void setOnMoveBColor(TColor color) { FOnMoveBColor = color; }
    void setOffMoveBColor(TColor color) { FOffMoveBColor = color; }
    void setOnMoveFColor(TColor color) { FOnMoveFColor = color; }
    void setOffMoveFColor(TColor color) { FOffMoveFColor = color; }
    void setOnStyles(TFontStyles styles) { FOnStyles = styles; }
    Reaction setOnEnabled(bool enabled, bool holdsCapture);

    Reaction mouseMove(const Movement& movement);
    // The left button went down at (x, y) on a label of the given size.
    Reaction leftPress(int x, int y, int width, int height);
    // The second press of a double click.
    Reaction leftDoubleClick();
    Reaction leftRelease(int x, int y, int width, int height, bool holdsCapture);

    Look onLook() const { return {FOnMoveBColor, FOnMoveFColor, FOnStyles}; }
    Look offLook() const { return {FOffMoveBColor, FOffMoveFColor, 0}; }

private:
    TColor FOnMoveBColor = 0;
    TColor FOffMoveBColor = 0;
    TColor FOnMoveFColor = 0;
    TColor FOffMoveFColor = 0;
    TFontStyles FOnStyles = 0;
    bool FOnEnabled = false;
    // True from the first movement inside after the capture was taken until a movement
    // outside ends the hover.
    bool FMouseInside = false;
    // The left button went down on the label, so its release may be a click.
    bool FLeftPressed = false;
};

} // namespace hoverlink
