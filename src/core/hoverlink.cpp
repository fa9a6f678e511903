#include "core/hoverlink.h"

namespace hoverlink {

Reaction HoverLink::setOnEnabled(bool enabled, bool holdsCapture) {
    FOnEnabled = enabled;
    Reaction reaction;
    // A label that no longer hovers never handles the movement that would end its hover, so a
    // capture it still held would keep every pointer event of the window to itself.
    reaction.releaseCapture = !enabled && holdsCapture;
    return reaction;
}

Reaction HoverLink::mouseMove(const Movement& movement) {
    Reaction reaction;
    if (!FOnEnabled)
        return reaction;

    bool holdsCapture = movement.holdsCapture;
    if (!holdsCapture) {
        // The capture routes every later movement here, also from outside the label and the
        // window, which is how the departure is seen at all. It is taken even when the look
        // stays, so that a departure still brings the Off look.
        reaction.takeCapture = true;
        holdsCapture = true;
        if (movement.enabled && movement.visible && movement.formActive)
            reaction.show = onLook();
    }

    const bool inside = countsAsInside(movement.x, movement.y, movement.width, movement.height);
    if (holdsCapture && !inside && FMouseInside) {
        FMouseInside = false;
        reaction.show = offLook();
        reaction.releaseCapture = true;
        holdsCapture = false;
    }
    if (holdsCapture && inside && !FMouseInside)
        FMouseInside = true;
    return reaction;
}

Reaction HoverLink::leftPress(int x, int y, int width, int height) {
    Reaction reaction;
    // A press takes the capture, so that its release comes here wherever the pointer is.
    reaction.takeCapture = true;
    FLeftPressed = liesOnLabel(x, y, width, height);
    return reaction;
}

// The second press of a double click takes no part in a click, so a double click opens the
// link once and not twice.
Reaction HoverLink::leftDoubleClick() {
    Reaction reaction;
    reaction.takeCapture = true;
    FLeftPressed = false;
    return reaction;
}

Reaction HoverLink::leftRelease(int x, int y, int width, int height, bool holdsCapture) {
    Reaction reaction;
    reaction.releaseCapture = holdsCapture;
    reaction.click = FLeftPressed && liesOnLabel(x, y, width, height);
    FLeftPressed = false;
    return reaction;
}

} // namespace hoverlink
