/*
 * Drives a label, buttons, sliders and scrollbars with made-up mouse messages and checks their
 * state, what their handlers were told and the rectangles they draw. Messages enter through the
 * space in its own pixels; the control they reach updates itself and calls its handler, which here
 * only records or, in one test, drops the button. Drawing fills a primitive buffer that is turned
 * into a list of rectangles, lowest piece first. A Box includes its right and bottom pixel, so a
 * drawn edge lies one further: 209 becomes 210. Only the cursor test gives the space a host
 * window.
 */
#include "UI/Support/GxUiControls.h"

#include "Core/Imaging/Image.h"
#include "Platform/Windowing/Window.h"
#include "WidgetTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace WidgetTesting;
using Core::Types::Color;
using UI::Support::GxUiButton;
using UI::Support::GxUiButtonHandler;
using UI::Support::GxUiDrawContext;
using UI::Support::GxUiLabel;
using UI::Support::GxUiScrollbar;
using UI::Support::GxUiScrollbarHandler;
using UI::Support::GxUiSlider;
using UI::Support::GxUiSliderHandler;
using UI::Support::PrimitiveBuffer;
namespace Mouse = UI::Support::GxUiMouse;
namespace Native = Platform::Windowing;

// Keeps plain pointers without a reference, so an entry serves for comparison only while the
// button lives.
struct Clicks : GxUiButtonHandler
{
    std::vector<GxUiButton*> clicked;
    void ButtonClicked(GxUiButton* button) override { clicked.push_back(button); }
};

struct Changes : GxUiSliderHandler
{
    struct Change
    {
        float value;
        // True when a press set the value directly, false when a drag moved it.
        bool fromTrackClick;
    };
    std::vector<Change> changes;
    void SliderChanged(GxUiSlider*, float value, bool fromTrackClick) override
    {
        changes.push_back({value, fromTrackClick});
    }
};

struct Moves : GxUiScrollbarHandler
{
    int count = 0;
    void ScrollbarChanged(GxUiScrollbar*) override { ++count; }
};

// A space without a host with one panel over its top left 300 x 200 pixels.
struct Panel
{
    // Declared before the panel, whose constructor takes the space; in reverse order the panel is
    // then released first.
    Ref<GxUiSpace> space;
    Ref<GxUiWindow> panel;
    explicit Panel(Core::Windows::Window* host = nullptr)
        : space(GxUiSpace::Create(host, nullptr, nullptr)), panel(new GxUiWindow(space.Get(), nullptr, 0))
    {
        // Right and bottom are included, so 299 and 199 give 300 by 200 pixels, the same size that
        // Draw passes.
        panel->SetBounds(Box(0, 0, 299, 199));
    }
    std::vector<Filled> Draw()
    {
        // A new buffer for each call, so the result holds one frame and nothing from earlier
        // draws.
        PrimitiveBuffer buffer(false);
        space->Draw(buffer, 300, 200);
        return FilledRectangles(buffer);
    }
};

Ref<Core::Imaging::Image> Picture()
{
    Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(8, 4, true));
    // 32 is 8 times 4, the size given to Create; the two have to change together.
    for (int i = 0; i < 32; ++i)
        image->GetPixels()[i] = 0xFFFFFFFFu;
    return image;
}

// ---- Label ----

TEST(WidgetControlsTests, ALabelTwentyPixelsHighDrawsItsTextAtThreeWithHalfScale)
{
    Panel panel;
    ASSERT_TRUE(panel.space->Font) << "the face";
    Ref<GxUiLabel> label(new GxUiLabel(panel.panel.Get(), 0));
    // The preferred height is 13, so a label of 20 rows has 7 to spare, and 3 of them end up above
    // the text, as checked below.
    EXPECT_EQ(label->PreferredSize(), Vector2i(0, 13));
    label->SetBounds(Box(10, 40, 209, 59));
    EXPECT_TRUE(panel.Draw().empty()) << "no text, nothing";

    label->SetText(Core::Types::String(u"Intensity"));
    const std::vector<Filled> glyphs = panel.Draw();
    // One rectangle for each of the nine letters.
    ASSERT_EQ(glyphs.size(), 9u);
    // Taken from the loaded face at the label's half scale, so the check does not depend on a
    // fixed cell height.
    const float cell = static_cast<float>(panel.space->Font->GetCellHeight()) * 0.5f;
    EXPECT_FLOAT_EQ(glyphs[0].left, 10.0f);
    EXPECT_FLOAT_EQ(glyphs[0].top, 40.0f + 3.0f);
    EXPECT_FLOAT_EQ(glyphs[0].bottom - glyphs[0].top, cell) << "half the 26-pixel font's cell";
    EXPECT_EQ(glyphs[0].call.Color, Color::White);
    EXPECT_EQ(glyphs[0].call.BlendMode, 1u);

    // Right aligned: the text ends at the right edge. Too narrow: it stops before the edge.
    label->Alignment = 1;
    std::vector<Filled> right = panel.Draw();
    ASSERT_FALSE(right.empty());
    // The last column is 209, so its outer edge is 210. The tolerance allows for rounding in the
    // summed glyph widths.
    EXPECT_NEAR(right.back().right, 210.0f, 0.01f);
    label->Alignment = 0;
    // Only 30 pixels wide, columns 10 to 39, so the text has to stop by the edge at 40.
    label->SetBounds(Box(10, 40, 39, 59));
    std::vector<Filled> cut = panel.Draw();
    ASSERT_FALSE(cut.empty());
    EXPECT_LT(cut.size(), 9u);
    for (const Filled& glyph : cut)
        EXPECT_LE(glyph.right, 40.0f);
}

// ---- Button ----

struct ButtonPanel : Panel
{
    // Declared before the button, which is given its address and so must not outlive it.
    Clicks clicks;
    Ref<GxUiButton> button{new GxUiButton(panel.Get(), {24, 16}, Picture(), &clicks)};
    // Covers x 100 to 149, so the press at (120, 10) lands on a sibling of the button and not on
    // bare panel.
    Ref<GxUiWindow> other{new Recorder(space.Get(), panel.Get(), Box(100, 0, 149, 49), {Mouse::LeftDown})};
    ButtonPanel() { button->SetBounds(Box(10, 10, 33, 25)); }
};

TEST(WidgetControlsTests, AButtonClicksOnlyWhenPressAndReleaseBothLandOnIt)
{
    struct Case
    {
        const char* what;
        Vector2i press, release;
        bool enabled;
        // The message sent for the press; the release is LeftUp in each case.
        int kind;
        std::size_t clicks;
    } cases[] = {
        {"press and release on it", {15, 15}, {20, 20}, true, Mouse::LeftDown, 1},
        {"press on it, release outside", {15, 15}, {60, 60}, true, Mouse::LeftDown, 0},
        {"press outside, release on it", {120, 10}, {15, 15}, true, Mouse::LeftDown, 0},
        {"disabled", {15, 15}, {15, 15}, false, Mouse::LeftDown, 0},
        {"a double-click press does not press it", {15, 15}, {15, 15}, true, Mouse::LeftDoubleClick, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new panel for each case, so no click or pressed state carries over.
        ButtonPanel p;
        p.button->Enabled = c.enabled;
        p.space->Mouse(c.kind, c.press, {}, 0);
        p.space->Mouse(Mouse::LeftUp, c.release, {}, 0);
        EXPECT_EQ(p.clicks.clicked.size(), c.clicks);
        // The release clears the pressed state even when it lands elsewhere and no click is
        // reported.
        EXPECT_EQ(p.button->Pressed, 0);
        if (c.clicks)
        {
            EXPECT_EQ(p.clicks.clicked[0], p.button.Get());
        }
    }
}

TEST(WidgetControlsTests, AButtonsBrightnessFollowsItsStateAndItsHoverShowsEvenDisabled)
{
    struct Case
    {
        const char* what;
        bool enabled;
        bool pressed;
        Vector2i mouse;
        // The grey level of the image: three quarters of 255 is 191, four tenths is 102 when
        // disabled, and a pressed button has the full 255.
        std::uint8_t brightness;
        bool hover;
    } cases[] = {
        {"at rest", true, false, {200, 150}, 191, false},
        {"hovered", true, false, {12, 12}, 191, true},
        {"pressed: no hover", true, true, {12, 12}, 255, false},
        {"disabled, hovered", false, false, {12, 12}, 102, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ButtonPanel p;
        p.button->Enabled = c.enabled;
        // Set directly instead of by a press, so the drawing is checked without a mouse grab in
        // progress.
        p.button->Pressed = c.pressed;
        p.space->Mouse(Mouse::Move, c.mouse, {}, 0);
        const std::vector<Filled> filled = p.Draw();
        // A highlight adds one rectangle below the image; without it the image is the only one.
        ASSERT_EQ(filled.size(), c.hover ? 2u : 1u);
        if (c.hover)
        {
            EXPECT_EQ(filled[0].call.BlendMode, 2u);
            EXPECT_EQ(filled[0].call.Color, p.space->HoverColor);
            EXPECT_EQ(filled[1].call.Layer, filled[0].call.Layer + 1) << "the image above the highlight";
        }
        // The image is drawn last, so this finds it with or without a highlight.
        const Filled& image = filled.back();
        EXPECT_EQ(image.call.Texture, p.button->Image.Get());
        EXPECT_EQ(image.call.BlendMode, 1u);
        EXPECT_EQ(image.call.Color, Color(c.brightness, c.brightness, c.brightness));
        EXPECT_EQ(image.left, 10.0f);
        // Columns 10 to 33 give an outer edge of 34: the image of 8 by 4 pixels is stretched over
        // the whole button.
        EXPECT_EQ(image.right, 34.0f);
    }
}

TEST(WidgetControlsTests, AButtonThatGoesInItsClickHandlerIsNotTouchedAgain)
{
    struct Dropper : GxUiButtonHandler
    {
        // Points at the test's own reference, which the handler clears while the button is still
        // dealing with the release.
        Ref<GxUiButton>* held = nullptr;
        void ButtonClicked(GxUiButton*) override { *held = nullptr; }
    } dropper;
    Panel p;
    Ref<GxUiButton> button(new GxUiButton(p.panel.Get(), {10, 10}, Picture(), &dropper));
    dropper.held = &button;
    button->SetBounds(Box(0, 0, 9, 9));
    p.space->Mouse(Mouse::LeftDown, {5, 5}, {}, 0);
    // The release still counts as handled although the button let go of the test's reference on
    // the way.
    EXPECT_TRUE(p.space->Mouse(Mouse::LeftUp, {5, 5}, {}, 0));
    EXPECT_EQ(button.Get(), nullptr);
    // The space must not keep the button as mouse owner, or the next message would go to an object
    // that may be gone.
    EXPECT_EQ(p.space->MouseOwner, nullptr);
}

// ---- Slider ----

// A slider 204 pixels wide at (10, 20): its track runs from x 2 to 201, 200 pixels.
struct SliderPanel : Panel
{
    Changes changes;
    Ref<GxUiSlider> slider;
    explicit SliderPanel(Core::Windows::Window* host = nullptr)
        : Panel(host), slider(new GxUiSlider(panel.Get(), &changes))
    {
        // Columns 10 to 213 make 204 pixels and rows 20 to 36 make 17, the preferred height.
        slider->SetBounds(Box(10, 20, 213, 36));
    }
    // The knob's centre in space pixels.
    Vector2i KnobCentre() const
    {
        // The knob's rectangle is relative to the slider, so the slider's corner (10, 20) is added
        // below. It is valid only once the slider has a finite value. The division drops halves:
        // 99 and 104 give 101.
        const Rectangle knob = slider->GetKnobRectangle();
        return Vector2i(10 + (knob.Left + knob.Right) / 2, 20 + (knob.Top + knob.Bottom) / 2);
    }
};

TEST(WidgetControlsTests, TheSlidersTrackAndKnobFollowTheStyleSizes)
{
    SliderPanel p;
    EXPECT_EQ(p.slider->PreferredSize(), Vector2i(6, 17));
    // Seven rows, 5 to 11, with five free above and five below in the slider's 17.
    EXPECT_EQ(p.slider->GetTrackRectangle(), Box(2, 5, 201, 11));
    EXPECT_FALSE(p.slider->GetKnobRectangle().Valid) << "no value, no knob";
    p.slider->HasValue = 1;
    p.slider->Value = 0.5f;
    // The knob is 6 pixels wide, which leaves 204 - 6 = 198 to travel. Half of that puts its left
    // edge at 99; a value of 1 puts it at 198, with its last pixel on the slider's last, 203.
    EXPECT_EQ(p.slider->GetKnobRectangle(), Box(99, 0, 104, 16));
    p.slider->Value = 1.0f;
    EXPECT_EQ(p.slider->GetKnobRectangle(), Box(198, 0, 203, 16));
    // A value that is not finite has no place on the track, so the knob is gone even though
    // HasValue is still set.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        p.slider->Value = bad;
        EXPECT_FALSE(p.slider->GetKnobRectangle().Valid);
    }
}

TEST(WidgetControlsTests, DraggingTheKnobMovesTheValueByHalfThePointerOrATwentiethWithShift)
{
    struct Case
    {
        const char* what;
        float start;
        int dx, dy;
        int modifiers;
        // Motion over the 200 pixel track counts half: 100 / 200 * 0.5 adds 0.25. With Shift it
        // counts a twentieth, so the same motion adds 0.025. Ctrl alone changes nothing: -40 / 200
        // * 0.5 takes off 0.1.
        float expected;
    } cases[] = {
        {"100 pixels right", 0.25f, 100, 0, 0, 0.5f},
        {"100 pixels right with Shift", 0.25f, 100, 0, Mouse::Shift, 0.275f},
        {"left, with Ctrl only", 0.5f, -40, 0, Mouse::Ctrl, 0.4f},
        {"vertical motion does not count", 0.25f, 0, 80, 0, 0.25f},
        {"never past 1", 0.75f, 1000, 0, 0, 1.0f},
        {"never below 0", 0.25f, -1000, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SliderPanel p;
        p.slider->HasValue = 1;
        p.slider->Value = c.start;
        const Vector2i grab = p.KnobCentre();
        EXPECT_TRUE(p.space->Mouse(Mouse::LeftDown, grab, {}, 0));
        EXPECT_EQ(p.slider->Dragging, 1);
        EXPECT_TRUE(p.changes.changes.empty()) << "grabbing the knob changes nothing";
        // In two steps: each step counts from the last point.
        p.space->Mouse(Mouse::Move, {grab.x + c.dx / 2, grab.y + c.dy / 2}, {}, c.modifiers);
        p.space->Mouse(Mouse::Move, {grab.x + c.dx, grab.y + c.dy}, {}, c.modifiers);
        EXPECT_NEAR(p.slider->Value, c.expected, 1e-5f);
        // Each move is reported, even when the value stays put, as with vertical motion or a
        // second move past an end.
        ASSERT_EQ(p.changes.changes.size(), 2u);
        EXPECT_NEAR(p.changes.changes.back().value, c.expected, 1e-5f);
        EXPECT_FALSE(p.changes.changes.back().fromTrackClick);
        p.space->Mouse(Mouse::LeftUp, {grab.x + c.dx, grab.y + c.dy}, {}, 0);
        EXPECT_EQ(p.slider->Dragging, 0);
    }
}

TEST(WidgetControlsTests, APressOnASliderWithoutAValueSetsItFromThePressAndStartsADrag)
{
    SliderPanel p;
    // 52 pixels into the slider, less the 2 before the track, is 50. Row 25 is the track's first
    // row.
    EXPECT_TRUE(p.space->Mouse(Mouse::LeftDown, {10 + 52, 25}, {}, 0));
    EXPECT_EQ(p.slider->HasValue, 1);
    EXPECT_FLOAT_EQ(p.slider->Value, 0.25f) << "50 of the track's 200 pixels";
    ASSERT_EQ(p.changes.changes.size(), 1u);
    EXPECT_TRUE(p.changes.changes[0].fromTrackClick);
    EXPECT_EQ(p.slider->Dragging, 1);
    p.space->Mouse(Mouse::Move, {10 + 92, 25}, {}, 0);
    // The drag goes on from the pressed value at half speed: 40 / 200 * 0.5 adds 0.1 to 0.25.
    EXPECT_FLOAT_EQ(p.slider->Value, 0.35f);
    p.space->Mouse(Mouse::LeftUp, {10 + 92, 25}, {}, 0);

    // Beyond the track's ends the value is clamped.
    SliderPanel q;
    // 203 less 2 is 201 of 200 pixels, just over 1 before clamping.
    q.space->Mouse(Mouse::LeftDown, {10 + 203, 25}, {}, 0);
    EXPECT_FLOAT_EQ(q.slider->Value, 1.0f);
}

TEST(WidgetControlsTests, APressOnTheTrackAwayFromTheKnobOrOnADisabledSliderChangesNothing)
{
    struct Case
    {
        const char* what;
        bool enabled;
        bool hasValue;
        float value;
    } cases[] = {
        {"beside the knob", true, true, 0.25f},
        {"disabled, without a value", false, false, 0.0f},
        {"a value that is not a number", true, true, std::numeric_limits<float>::quiet_NaN()},
    };
    // The press is 150 pixels into the slider: on the track, but far from the knob at a quarter.
    // The NaN case has HasValue set and no knob, so it is not treated like a slider waiting for
    // its first value.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SliderPanel p;
        p.slider->Enabled = c.enabled;
        p.slider->HasValue = c.hasValue;
        p.slider->Value = c.value;
        EXPECT_TRUE(p.space->Mouse(Mouse::LeftDown, {10 + 150, 28}, {}, 0)) << "still the slider's";
        p.space->Mouse(Mouse::Move, {10 + 190, 28}, {}, 0);
        EXPECT_EQ(p.slider->Dragging, 0);
        EXPECT_EQ(p.slider->HasValue, c.hasValue);
        // An empty list also shows that the NaN was left alone, where comparing the value would
        // fail because NaN is not equal to itself.
        EXPECT_TRUE(p.changes.changes.empty());
        p.space->Mouse(Mouse::LeftUp, {10 + 190, 28}, {}, 0);
    }
}

TEST(WidgetControlsTests, ADragLocksAndHidesTheCursorAndTheReleasePutsItBackOnTheKnob)
{
    Core::Windows::Window* host = MakeHost(100, 100, 400, 300);
    ASSERT_NE(host, nullptr);
    {
        // In a block of its own, so the space that refers to the host is gone before the host is
        // destroyed.
        SliderPanel p(host);
        p.slider->HasValue = 1;
        p.slider->Value = 0.25f;
        int originX = 0, originY = 0;
        // The cursor calls work in screen pixels and the space in the host's client pixels; this
        // origin converts between them.
        Native::ClientToScreen(host->handle, originX, originY);
        // Grabbed two pixels right of the knob's centre.
        const Vector2i grab(p.KnobCentre().x + 2, p.KnobCentre().y);
        // Messages given to the space do not move the system's cursor, so it is placed here to
        // match the press.
        Native::SetCursorPos(originX + grab.x, originY + grab.y);
        ASSERT_TRUE(p.space->Mouse(Mouse::LeftDown, grab, {}, 0));
        EXPECT_TRUE(host->IsCursorLocked());
        // One hide takes the count from 0 to -1. Back at 0 after the release, hides and shows are
        // balanced.
        EXPECT_EQ(Native::GetCursorDisplayCount(), -1);
        EXPECT_EQ(Native::GetCapture(), host->handle) << "the host holds the system mouse";
        p.space->Mouse(Mouse::Move, {grab.x + 100, grab.y}, {}, 0);
        ASSERT_FLOAT_EQ(p.slider->Value, 0.5f);
        p.space->Mouse(Mouse::LeftUp, {grab.x + 100, grab.y}, {}, 0);
        EXPECT_FALSE(host->IsCursorLocked());
        EXPECT_EQ(Native::GetCursorDisplayCount(), 0);
        EXPECT_EQ(Native::GetCapture(), Native::NoWindow);
        // On the knob at 0.5 (centre x 10 + 101), two pixels right, as it was grabbed.
        int x = 0, y = 0;
        Native::GetCursorPos(x, y);
        // The value moves at half the pointer's speed, so after 100 pixels the release point is
        // about 50 past the knob. The cursor is put on the knob instead, keeping the two pixel
        // offset of the grab.
        EXPECT_EQ(x, originX + 10 + 101 + 2);
        EXPECT_EQ(y, originY + grab.y);
        // The space's own record follows the moved cursor, so hovering is judged from the new
        // place.
        EXPECT_EQ(p.space->MousePosition, Vector2i(10 + 101 + 2, grab.y));
    }
    // Only now, with the panel and its space released.
    host->Destroy();
}

TEST(WidgetControlsTests, TheSliderDrawsItsThreeTrackStylesAndItsKnobAtItsBrightness)
{
    struct Case
    {
        const char* what;
        // Style 7 is out of range: it is drawn as the hue style and reads 2 afterwards.
        std::int32_t style;
        bool enabled;
        // A plain or hue track has one fill. The gradient has two, the start colour and over it
        // the end colour through the alpha ramp, which makes five pieces.
        std::size_t pieces; // outline, fill(s), knob outline, knob
        std::uint8_t outline;
    } cases[] = {
        {"plain", 0, true, 4, 0},
        {"gradient", 1, true, 5, 0},
        {"hue", 7, false, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SliderPanel p;
        p.slider->TrackStyle = c.style;
        p.slider->Enabled = c.enabled;
        p.slider->HasValue = 1;
        p.slider->Value = 0.5f;
        p.slider->GradientStart = Color(200, 0, 0);
        p.slider->GradientEnd = Color(0, 0, 200);
        const std::vector<Filled> filled = p.Draw();
        ASSERT_EQ(filled.size(), c.pieces);
        // Three quarters at rest and four tenths when disabled, the same factors as for the
        // button's image.
        const float factor = c.enabled ? 0.75f : 0.4f;
        // The track's outline, then the fill inset by a pixel.
        EXPECT_EQ(filled[0].left, 12.0f);
        // The track's columns 2 to 201 start at 10 + 2 and end at 10 + 201 + 1. Its rows 5 to 11
        // give 25 and 32 in the same way.
        EXPECT_EQ(filled[0].right, 212.0f);
        EXPECT_EQ(filled[0].top, 25.0f);
        EXPECT_EQ(filled[0].bottom, 32.0f);
        EXPECT_EQ(filled[1].left, 13.0f);
        EXPECT_EQ(filled[1].bottom, 31.0f);
        for (std::size_t i = 1; i < filled.size(); ++i)
            EXPECT_GT(filled[i].call.Layer, filled[i - 1].call.Layer) << "each piece above the last";
        if (c.style == 0)
        {
            EXPECT_EQ(filled[1].call.Color, Color::Scale(p.space->TrackColor, factor));
        }
        if (c.style == 1)
        {
            EXPECT_EQ(filled[1].call.Color, Color::Scale(Color(200, 0, 0), factor));
            EXPECT_EQ(filled[2].call.Texture, p.space->AlphaRamp.Get());
            EXPECT_EQ(filled[2].call.BlendMode, 1u);
            EXPECT_EQ(filled[2].call.Color, Color::Scale(Color(0, 0, 200), factor));
        }
        if (c.style == 7)
        {
            EXPECT_EQ(p.slider->TrackStyle, 2) << "stored back";
            EXPECT_EQ(filled[1].call.Texture, p.space->HueRamp.Get());
            EXPECT_EQ(filled[1].call.BlendMode, 0u);
        }
        const Filled& knob = filled.back();
        EXPECT_EQ(knob.call.Texture, nullptr);
        // The knob spans 99 to 104 at this value. The outline takes a pixel on each side, so the
        // fill runs from 110 to 114 in the panel.
        EXPECT_EQ(knob.left, 10.0f + 100.0f);
        EXPECT_EQ(knob.right, 10.0f + 104.0f);
        EXPECT_EQ(knob.call.Color, Color::Scale(p.space->ForegroundColor, factor));
    }
}

TEST(WidgetControlsTests, TheSliderHighlightsWhileDraggedOrWithThePointerOnItsKnob)
{
    SliderPanel p;
    p.slider->HasValue = 1;
    p.slider->Value = 0.5f;
    // Column 20 is on the track, well left of the knob at 99 to 104.
    p.space->Mouse(Mouse::Move, {10 + 20, 28}, {}, 0);
    EXPECT_EQ(p.Draw().size(), 4u) << "over the track only: no highlight";
    p.space->Mouse(Mouse::Move, p.KnobCentre(), {}, 0);
    std::vector<Filled> hovered = p.Draw();
    ASSERT_EQ(hovered.size(), 5u);
    EXPECT_EQ(hovered[0].call.BlendMode, 2u);
    // The highlight covers the whole slider, 10 to 214, and not just the knob that called for it.
    EXPECT_EQ(hovered[0].left, 10.0f);
    EXPECT_EQ(hovered[0].right, 214.0f);
    p.space->Mouse(Mouse::LeftDown, p.KnobCentre(), {}, 0);
    // Far outside the panel and off the knob, so only the drag can keep the highlight on.
    p.space->Mouse(Mouse::Move, {400, 400}, {}, 0);
    std::vector<Filled> dragged = p.Draw();
    ASSERT_EQ(dragged.size(), 5u);
    EXPECT_EQ(dragged.back().call.Color, Color::White) << "active: full brightness";
    p.space->Mouse(Mouse::LeftUp, {400, 400}, {}, 0);
}

// ---- Scrollbar ----

TEST(WidgetControlsTests, TheScrollbarsThumbShowsTheVisibleShareAtItsPosition)
{
    struct Case
    {
        const char* what;
        std::int32_t orientation;
        float fraction, position;
        // The share and the position are taken over the bar's 100 pixels, then the thumb is inset
        // by one. A quarter is 25 long and leaves 75 free; half of that, 37.5, becomes 38, so the
        // thumb runs from 39 to 61. In the vertical case it is 50 long and starts at 50, giving 51
        // to 98.
        Rectangle thumb;
    } cases[] = {
        {"horizontal, a quarter, halfway", 0, 0.25f, 0.5f, Box(39, 1, 61, 12)},
        {"horizontal, at the start", 0, 0.25f, 0.0f, Box(1, 1, 23, 12)},
        {"vertical, at the end", 1, 0.5f, 1.0f, Box(1, 51, 12, 98)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Panel p;
        Ref<GxUiScrollbar> bar(new GxUiScrollbar(p.panel.Get(), c.orientation, nullptr));
        bar->SetBounds(c.orientation == 0 ? Box(0, 0, 99, 13) : Box(0, 0, 13, 99));
        EXPECT_EQ(bar->PreferredSize(), c.orientation == 0 ? Vector2i(0, 14) : Vector2i(14, 0));
        bar->VisibleFraction = c.fraction;
        bar->Position = c.position;
        EXPECT_EQ(bar->GetThumbRectangle(), c.thumb);
    }
    Panel p;
    // An orientation that is neither 0 nor 1 yields no preferred size and no thumb.
    Ref<GxUiScrollbar> odd(new GxUiScrollbar(p.panel.Get(), 2, nullptr));
    odd->SetBounds(Box(0, 0, 99, 13));
    EXPECT_EQ(odd->PreferredSize(), Vector2i(0, 0));
    EXPECT_FALSE(odd->GetThumbRectangle().Valid);
    EXPECT_TRUE(p.Draw().empty()) << "no thumb, nothing drawn";
}

TEST(WidgetControlsTests, DraggingTheThumbMovesThePositionByTheFreeLength)
{
    Panel p;
    Moves moves;
    Ref<GxUiScrollbar> bar(new GxUiScrollbar(p.panel.Get(), 0, &moves));
    bar->SetBounds(Box(0, 100, 99, 113));
    bar->VisibleFraction = 0.25f;
    bar->Position = 0.5f;
    // Off the thumb: nothing.
    p.space->Mouse(Mouse::LeftDown, {10, 105}, {}, 0);
    p.space->Mouse(Mouse::Move, {40, 105}, {}, 0);
    p.space->Mouse(Mouse::LeftUp, {40, 105}, {}, 0);
    EXPECT_FLOAT_EQ(bar->Position, 0.5f);
    EXPECT_EQ(moves.count, 0);
    // On it: 30 of the 75 free pixels, then past the end.
    p.space->Mouse(Mouse::LeftDown, {50, 105}, {}, 0);
    // The thumb covers columns 39 to 61 here, so a press at 50 grabs it where the one at 10
    // missed.
    EXPECT_EQ(bar->Dragging, 1);
    // Row 130 is below the bar, which ends at 113: the drag goes on outside it and counts only the
    // horizontal part, 30 / 75 = 0.4.
    p.space->Mouse(Mouse::Move, {80, 130}, {}, 0);
    EXPECT_FLOAT_EQ(bar->Position, 0.9f);
    p.space->Mouse(Mouse::Move, {300, 130}, {}, 0);
    EXPECT_FLOAT_EQ(bar->Position, 1.0f);
    // One report for each of the two moves; the press itself reports nothing.
    EXPECT_EQ(moves.count, 2);
    p.space->Mouse(Mouse::LeftUp, {300, 130}, {}, 0);
    EXPECT_EQ(bar->Dragging, 0);

    // A share that is not a number shows no thumb and is never dragged.
    bar->VisibleFraction = std::numeric_limits<float>::quiet_NaN();
    bar->Position = 0.0f;
    // With a valid share the thumb would start at the left end and this press would grab it.
    p.space->Mouse(Mouse::LeftDown, {5, 105}, {}, 0);
    p.space->Mouse(Mouse::Move, {50, 105}, {}, 0);
    EXPECT_EQ(bar->Dragging, 0);
    EXPECT_FLOAT_EQ(bar->Position, 0.0f);
    p.space->Mouse(Mouse::LeftUp, {50, 105}, {}, 0);
    EXPECT_TRUE(p.Draw().empty());
}

TEST(WidgetControlsTests, TheScrollbarDrawsItsThumbOutlinedAndHighlightsItWhileDragged)
{
    Panel p;
    Ref<GxUiScrollbar> bar(new GxUiScrollbar(p.panel.Get(), 1, nullptr));
    bar->SetBounds(Box(200, 0, 213, 99));
    bar->VisibleFraction = 0.5f;
    // The position is left as constructed and the thumb is drawn at the start: rows 0 to 49 inset
    // by one, with edges at 1 and 49.
    std::vector<Filled> rest = p.Draw();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].call.Color, Color::Scale(p.space->OutlineColor, 0.75f));
    EXPECT_EQ(rest[0].top, 1.0f);
    EXPECT_EQ(rest[0].bottom, 49.0f);
    EXPECT_EQ(rest[1].top, 2.0f) << "the fill inset by another pixel";
    EXPECT_EQ(rest[1].call.Color, Color::Scale(Color::White, 0.75f));
    p.space->Mouse(Mouse::LeftDown, {205, 10}, {}, 0);
    std::vector<Filled> dragged = p.Draw();
    ASSERT_EQ(dragged.size(), 3u);
    EXPECT_EQ(dragged[0].call.BlendMode, 2u);
    EXPECT_EQ(dragged[0].left, 201.0f);
    // The highlight runs the bar's full length inset by a pixel, down to 99, although the thumb
    // ends at 49.
    EXPECT_EQ(dragged[0].bottom, 99.0f);
    // The fill goes from three quarters to full brightness while the thumb is held.
    EXPECT_EQ(dragged[2].call.Color, Color::White);
    p.space->Mouse(Mouse::LeftUp, {205, 10}, {}, 0);
}

} // namespace
