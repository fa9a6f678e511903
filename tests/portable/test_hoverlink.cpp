// The hover link label's rules without a window: what each pointer event asks the label to do
// with the capture, its look and its click, on every system.
#include "core/hoverlink.h"
#include "rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <utility>

using hoverlink::HoverLink;
using hoverlink::Look;
using hoverlink::Movement;
using hoverlink::Reaction;

namespace hoverlink {

bool operator==(const Look& a, const Look& b) {
    return a.background == b.background && a.text == b.text && a.styles == b.styles;
}
void PrintTo(const Look& look, std::ostream* out) {
    *out << std::hex << "{background 0x" << look.background << ", text 0x" << look.text
         << ", styles 0x" << unsigned(look.styles) << "}";
}

} // namespace hoverlink

namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 16;
constexpr TColor kYellow = 0x0000FFFF;
constexpr TColor kPaleCyan = 0x00FFFFC8;
constexpr TFontStyles kHoverStyles = fsItalic | fsUnderline;

const Look kHoverLook{kYellow, clBlue, kHoverStyles};
const Look kOffLook{kPaleCyan, clGray, 0};

bool nothingToDo(const Reaction& r) {
    return !r.takeCapture && !r.show && !r.releaseCapture && !r.click;
}

// One label and the capture it holds, kept as a window would keep it: a taken capture is held
// until released, and any other control may take it away.
class Label : public ::testing::Test {
protected:
    void SetUp() override {
        link.setOnMoveBColor(kYellow);
        link.setOffMoveBColor(kPaleCyan);
        link.setOnMoveFColor(clBlue);
        link.setOffMoveFColor(clGray);
        link.setOnStyles(kHoverStyles);
        link.setOnEnabled(true, false);
    }

    // A movement to (x, y) on an enabled, visible label on the active form.
    Movement at(int x, int y) const {
        Movement m;
        m.x = x;
        m.y = y;
        m.width = kWidth;
        m.height = kHeight;
        m.holdsCapture = capture;
        return m;
    }
    Reaction move(const Movement& m) { return note(link.mouseMove(m)); }
    Reaction moveTo(int x, int y) { return move(at(x, y)); }
    Reaction moveToCentre() { return moveTo(kWidth / 2, kHeight / 2); }
    Reaction moveAway() { return moveTo(300, 200); }
    Reaction press(int x = kWidth / 2, int y = kHeight / 2) {
        return note(link.leftPress(x, y, kWidth, kHeight));
    }
    Reaction release(int x = kWidth / 2, int y = kHeight / 2) {
        return note(link.leftRelease(x, y, kWidth, kHeight, capture));
    }
    Reaction note(const Reaction& r) {
        if (r.takeCapture)
            capture = true;
        if (r.releaseCapture)
            capture = false;
        return r;
    }

    HoverLink link;
    bool capture = false;
};

struct OffRow {
    const char* name;
    bool configured;
};

class HoverOff : public Label, public ::testing::WithParamInterface<OffRow> {};

// With the hover off, movements leave the capture and the look alone, while a click still
// works as on any label.
TEST_P(HoverOff, LeavesPointerAndLookAloneAndStillClicks) {
    if (GetParam().configured)
        link.setOnEnabled(false, false);
    else
        link = HoverLink();
    for (const auto& [x, y] : {std::pair{40, 8}, std::pair{41, 8}, std::pair{-1, 8},
                               std::pair{300, 200}, std::pair{kWidth, kHeight}})
        EXPECT_TRUE(nothingToDo(moveTo(x, y))) << x << ", " << y;
    EXPECT_FALSE(link.mouseInside());

    press();
    const Reaction up = release();
    EXPECT_TRUE(up.click);
    EXPECT_FALSE(up.show);
    EXPECT_FALSE(capture);
}
INSTANTIATE_TEST_SUITE_P(Label, HoverOff,
                         ::testing::Values(OffRow{"made without settings", false},
                                           OffRow{"colours set, hover switched off", true}),
                         testfiles::rowName<OffRow>);

TEST_F(Label, ArrivalTakesTheCaptureWithTheHoverLookAndDepartureGivesTheOffLook) {
    const Reaction arrival = moveToCentre();
    EXPECT_TRUE(arrival.takeCapture);
    EXPECT_EQ(arrival.show, kHoverLook);
    EXPECT_FALSE(arrival.releaseCapture);
    EXPECT_TRUE(link.mouseInside());

    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 5}, std::pair{79, 15}})
        EXPECT_TRUE(nothingToDo(moveTo(x, y))) << "movement about the label at " << x;

    const Reaction departure = moveAway();
    EXPECT_FALSE(departure.takeCapture);
    EXPECT_EQ(departure.show, kOffLook);
    EXPECT_TRUE(departure.releaseCapture);
    EXPECT_FALSE(link.mouseInside());

    EXPECT_EQ(moveToCentre().show, kHoverLook);
    EXPECT_EQ(moveAway().show, kOffLook);
}

struct BoundaryRow {
    const char* name;
    int x;
    int y;
    bool stillHovered;
};

class Boundary : public Label, public ::testing::WithParamInterface<BoundaryRow> {};

// Width and Height themselves still count as inside.
TEST_P(Boundary, EndsTheHoverOnlyBeyondTheLabel) {
    const BoundaryRow& row = GetParam();
    moveToCentre();
    const Reaction r = moveTo(row.x, row.y);
    EXPECT_EQ(capture, row.stillHovered);
    EXPECT_EQ(link.mouseInside(), row.stillHovered);
    EXPECT_EQ(r.show, row.stillHovered ? std::optional<Look>() : kOffLook);
}
INSTANTIATE_TEST_SUITE_P(Label, Boundary,
                         ::testing::Values(BoundaryRow{"x = width", kWidth, 8, true},
                                           BoundaryRow{"y = height", 40, kHeight, true},
                                           BoundaryRow{"corner", kWidth, kHeight, true},
                                           BoundaryRow{"origin", 0, 0, true},
                                           BoundaryRow{"x = width + 1", kWidth + 1, 8, false},
                                           BoundaryRow{"y = height + 1", 40, kHeight + 1, false},
                                           BoundaryRow{"x = -1", -1, 8, false},
                                           BoundaryRow{"y = -1", 40, -1, false}),
                         testfiles::rowName<BoundaryRow>);

struct StateRow {
    const char* name;
    bool enabled;
    bool visible;
    bool formActive;
};

class HiddenLook : public Label, public ::testing::WithParamInterface<StateRow> {};

// A label that is disabled, hidden or on a form that is not active still takes the capture
// on arrival, keeps its look, and still takes the Off look when the pointer leaves.
TEST_P(HiddenLook, TakesTheCaptureButKeepsItsLookUntilTheDeparture) {
    const StateRow& row = GetParam();
    Movement m = at(40, 8);
    m.enabled = row.enabled;
    m.visible = row.visible;
    m.formActive = row.formActive;
    const Reaction arrival = move(m);
    EXPECT_TRUE(arrival.takeCapture);
    EXPECT_FALSE(arrival.show);
    EXPECT_TRUE(link.mouseInside());

    const Reaction departure = moveAway();
    EXPECT_EQ(departure.show, kOffLook);
    EXPECT_TRUE(departure.releaseCapture);
}
INSTANTIATE_TEST_SUITE_P(Label, HiddenLook,
                         ::testing::Values(StateRow{"form not active", true, true, false},
                                           StateRow{"label disabled", false, true, true},
                                           StateRow{"label hidden", true, false, true}),
                         testfiles::rowName<StateRow>);

TEST_F(Label, NewValuesShowFromTheNextArrivalOrDeparture) {
    moveToCentre();
    link.setOnMoveFColor(0x000000FFu);
    link.setOnStyles(fsStrikeOut);
    EXPECT_TRUE(nothingToDo(moveTo(43, 9)));

    link.setOffMoveFColor(0x0000FF00u);
    EXPECT_EQ(moveAway().show, (Look{kPaleCyan, 0x0000FF00u, 0}));
    EXPECT_EQ(moveToCentre().show, (Look{kYellow, 0x000000FFu, fsStrikeOut}));
}

struct ClickRow {
    const char* name;
    int pressX;
    int releaseX;
    int releaseY;
    bool clicks;
};

class Click : public Label, public ::testing::WithParamInterface<ClickRow> {};

// A click is a left press and release on the label, where the label ends before Width and
// Height; the capture is released whenever the button comes up.
TEST_P(Click, NeedsPressAndReleaseOnTheLabel) {
    const ClickRow& row = GetParam();
    moveToCentre();
    press(row.pressX);
    const Reaction up = release(row.releaseX, row.releaseY);
    EXPECT_EQ(up.click, row.clicks);
    EXPECT_TRUE(up.releaseCapture);
    EXPECT_FALSE(capture);
    EXPECT_FALSE(link.leftPressed());
}
INSTANTIATE_TEST_SUITE_P(
    Label, Click,
    ::testing::Values(ClickRow{"centre", 40, 40, 8, true},
                      ClickRow{"last pixel", 40, kWidth - 1, kHeight - 1, true},
                      ClickRow{"x = width", 40, kWidth, 8, false},
                      ClickRow{"y = height", 40, 40, kHeight, false},
                      ClickRow{"x = -1", 40, -1, 8, false},
                      ClickRow{"pressed beside the label", kWidth, 40, 8, false}),
    testfiles::rowName<ClickRow>);

// The release asks for the capture to go before it reports the click (a Reaction is carried
// out in that order), and the label keeps the hover look: it is not told that the pointer
// left until the pointer has crossed it again.
TEST_F(Label, AfterAClickTheHoverLookStaysUntilThePointerCrossesTheLabelAgain) {
    moveToCentre();
    press();
    const Reaction up = release();
    EXPECT_TRUE(up.releaseCapture);
    EXPECT_TRUE(up.click);
    EXPECT_FALSE(up.show);
    EXPECT_TRUE(link.mouseInside());

    const Reaction back = moveToCentre();
    EXPECT_TRUE(back.takeCapture);
    EXPECT_EQ(back.show, kHoverLook);
    EXPECT_TRUE(link.mouseInside());
    const Reaction away = moveAway();
    EXPECT_EQ(away.show, kOffLook);
    EXPECT_TRUE(away.releaseCapture);
}

TEST_F(Label, TheSecondPressOfADoubleClickIsNoClick) {
    moveToCentre();
    press();
    EXPECT_TRUE(release().click);
    note(link.leftDoubleClick());
    const Reaction second = release();
    EXPECT_FALSE(second.click);
    EXPECT_TRUE(second.releaseCapture);
}

TEST_F(Label, SwitchingTheHoverOffReleasesAHeldCaptureAndKeepsTheLook) {
    moveToCentre();
    const Reaction off = note(link.setOnEnabled(false, capture));
    EXPECT_TRUE(off.releaseCapture);
    EXPECT_FALSE(off.show);
    EXPECT_FALSE(capture);
    EXPECT_TRUE(nothingToDo(moveAway()));

    EXPECT_FALSE(link.setOnEnabled(false, false).releaseCapture);
}

} // namespace
