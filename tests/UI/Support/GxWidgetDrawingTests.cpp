// A small panel of widgets drawn through the primitive renderer on OpenGL (llvmpipe in CI): a label, two image
// buttons, the three slider tracks and a scroll view with both bars, probed with tolerances. Set
// SHOWDECK_KEEP_PICTURES to a folder to keep the picture as a PNG.

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "UI/Gx/PrimitivePicture.h"
#include "UI/Gx/PrimitiveRenderer.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RendererTest.h"
#include "UI/Support/GxUiControls.h"
#include "UI/Support/GxUiLayout.h"
#include "UI/Support/GxUiScrollView.h"
#include "UI/Support/GxUiSpace.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace UI::Gx;
using namespace UI::Support;
using Core::Types::Color;
using Core::Types::Ref;
using Core::Types::Composite::Rectangle;
using Core::Types::Composite::Vector2i;

// Builds a widget tree, lets layouts place it, records its drawing into one PrimitiveBuffer and
// renders that buffer into a picture whose pixels are then read back. Bounds and scroll position
// have to be set before the space draws, because the buffer holds what the widgets looked like at
// that moment. Most probe positions are worked out from the bounds the layout produced, so a
// change of spacing moves the probes with the widgets. Expected colours are written as ordinary
// bytes and converted with Shown before Near compares them.
constexpr int Width = 320;
constexpr int Height = 240;

using TestSupport::Rgba;

// Alpha is left out of the comparison. The limit is inclusive and applies to each channel on its
// own: with a tolerance of 4, 139 matches 135 and 140 does not.
bool Near(Rgba pixel, Rgba expected, int tolerance)
{
    return std::abs(pixel.r - expected.r) <= tolerance && std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance;
}

// What a colour byte becomes in the linear target: the renderer hands colours to the shaders as a 2.2 power.
int Shown(int byte)
{
    // The ends stay put, 0 at 0 and 255 at 255, while the values between get darker: 191 becomes
    // 135, 102 becomes 34 and 80 becomes 20. Expects a byte from 0 to 255.
    return static_cast<int>(std::lround(255.0 * std::pow(byte / 255.0, 2.2)));
}

Rgba Grey(int byte)
{
    return Rgba{Shown(byte), Shown(byte), Shown(byte), 255};
}

// Right and bottom are the last pixels inside, not one past them, so Box(0, 0, 399, 119) is 400 x
// 120.
Rectangle Box(int left, int top, int right, int bottom)
{
    return Rectangle{left, top, right, bottom, true};
}

// A ground: one rectangle of its colour over the whole window.
class Ground : public GxUiWindow
{
public:
    Ground(GxUiSpace* space, GxUiWindow* parent, Color color) : GxUiWindow(space, parent, 0), color(color) {}
    Color color;
    void OnDraw(const GxUiDrawContext& context, const State& given) override
    {
        // The given state is const, so the colour goes into a copy and the caller's state keeps
        // its own.
        State state = given;
        state.Color = color;
        // The corner is 0, 0 wherever the window sits, because drawing coordinates are relative to
        // the window.
        context.Buffer->AddRectangle(state, 0, 0, static_cast<float>(GetWidth()), static_cast<float>(GetHeight()));
    }
};

// A 16 x 16 image: left half yellow, right half white.
Ref<Core::Imaging::Image> ButtonImage()
{
    Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(16, 16, true));
    // Pixels are addressed as rows of exactly 16, so the index has to change along with the image
    // size. Column 8 is the first white one.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image->GetPixels()[y * 16 + x] = x < 8 ? 0xFFFFFF00u : 0xFFFFFFFFu;
    return image;
}

TEST(GxWidgetDrawingTests, APanelOfControlsDrawsThroughThePrimitiveRenderer)
{
    // Skipping happens here, before the embedded file table is replaced, so a skipped run leaves
    // that table alone.
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    // The table is static state shared with other tests in the process, so the current one is
    // remembered and set again on the last line.
    const Core::EmbeddedFiles::Record* previous = Core::EmbeddedFiles::GetTable();
    Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
    auto resources = RenderResources::Create(renderer.get());
    ASSERT_TRUE(resources);
    Ref<PrimitiveRenderer> primitives(
        new PrimitiveRenderer(renderer.get(), resources.get(), PrimitiveRenderer::ModeModel));

    // A column: label, a row of two buttons, three sliders, a scroll view of what remains.
    Ref<GxUiSpace> space = GxUiSpace::Create(nullptr, renderer.get(), resources.get());
    ASSERT_TRUE(space->Font);
    Ref<Ground> panel(new Ground(space.Get(), nullptr, Color(0, 0, 80)));
    Ref<GxUiLabel> label(new GxUiLabel(panel.Get(), 0));
    label->SetText(Core::Types::String(u"Intensity 75%"));
    Ref<GxUiWindow> buttonRow(new GxUiWindow(space.Get(), panel.Get(), 0));
    Ref<GxUiButton> first(new GxUiButton(buttonRow.Get(), {24, 24}, ButtonImage(), nullptr));
    Ref<GxUiButton> second(new GxUiButton(buttonRow.Get(), {24, 24}, ButtonImage(), nullptr));
    // Disabled so that the same image can be probed at both strengths: 0.75 for the first button,
    // 0.4 for this one.
    second->Enabled = 0;
    Ref<GxUiLayout> buttons = GxUiLayout::CreateHorizontal(space.Get());
    // With inclusive edges, a gap of 8 puts the second button's left edge 9 past the first one's
    // right edge, which is asserted below.
    buttons->Spacing = 8;
    buttons->AddWindow(first.Get(), 0);
    buttons->AddWindow(second.Get(), 0);
    buttonRow->SetLayout(buttons);
    Ref<GxUiSlider> plain(new GxUiSlider(panel.Get(), nullptr));
    plain->HasValue = 1;
    // A low value keeps the knob in the left part of the track, away from the track probes 20
    // pixels in from the right end.
    plain->Value = 0.25f;
    Ref<GxUiSlider> gradient(new GxUiSlider(panel.Get(), nullptr));
    gradient->TrackStyle = GxUiSlider::GradientTrack;
    gradient->GradientStart = Color(255, 0, 0);
    gradient->GradientEnd = Color(0, 0, 255);
    gradient->HasValue = 1;
    // The knob in the middle leaves both ends of the gradient free for the red and blue probes.
    gradient->Value = 0.5f;
    Ref<GxUiSlider> hue(new GxUiSlider(panel.Get(), nullptr));
    hue->TrackStyle = GxUiSlider::HueTrack;
    Ref<GxUiScrollView> scroll(new GxUiScrollView(panel.Get()));
    Ref<Ground> rows(new Ground(space.Get(), scroll->GetContent(), Color(0, 60, 0)));
    Ref<GxUiLabel> rowLabel(new GxUiLabel(rows.Get(), 0));
    rowLabel->SetText(Core::Types::String(u"A row wider than the view it scrolls in"));

    Ref<GxUiLayout> column = GxUiLayout::CreateVertical(space.Get());
    column->Margin = 8;
    column->Spacing = 6;
    column->AddWindow(label.Get(), 0);
    column->AddWindow(buttonRow.Get(), 0);
    column->AddWindow(plain.Get(), 0);
    column->AddWindow(gradient.Get(), 0);
    column->AddWindow(hue.Get(), 0);
    column->AddWindow(scroll.Get(), 1);
    panel->SetLayout(column);
    // The panel is 300 x 220 and leaves a 10 pixel border of the 320 x 240 picture uncovered,
    // where the probe at (4, 4) expects black.
    panel->SetBounds(Box(10, 10, 309, 229));
    // At 400 pixels the content is wider than the whole panel, so it has to scroll sideways and
    // would run past the viewport's right edge if it were not clipped.
    rows->SetBounds(Box(0, 0, 399, 119));
    rowLabel->SetBounds(Box(4, 40, 399, 60));
    scroll->GetContent()->SetBounds(Box(0, 0, 399, 119));
    // Half way down brings the row's text, at 40 to 60 of the 120 pixel content, into view.
    // Position is a plain field, so the content moves only with the UpdateContentPosition call
    // that follows.
    scroll->GetVerticalScrollbar()->Position = 0.5f;
    scroll->UpdateContentPosition();

    PrimitiveBuffer buffer(false);
    space->Draw(buffer, Width, Height);

    TestSupport::PrimitivePicture picture(Width, Height);
    ASSERT_TRUE(picture.Draw(*renderer, *resources, *primitives, {&buffer}));
    auto at = [&picture](int x, int y) { return picture.At(x, y); };
    // Kept ahead of the layout assertions and probes, so a picture is there to look at when one of
    // them fails.
    picture.Keep("widget-panel");

    // Where the layout put things, in view pixels.
    auto absolute = [](const GxUiWindow& window) { return window.GetAbsoluteBounds(); };
    const Rectangle firstBox = absolute(*first), secondBox = absolute(*second);
    const Rectangle plainBox = absolute(*plain), gradientBox = absolute(*gradient), hueBox = absolute(*hue);
    const Rectangle viewport = absolute(*scroll->GetViewport());
    // The thumb is relative to its scrollbar while the bar is in view pixels, so the probe adds
    // bar.Top to the thumb's centre.
    const Rectangle thumb = scroll->GetVerticalScrollbar()->GetThumbRectangle();
    const Rectangle bar = absolute(*scroll->GetVerticalScrollbar());
    ASSERT_EQ(firstBox.GetWidth(), 24);
    ASSERT_EQ(secondBox.Left, firstBox.Right + 9);
    ASSERT_TRUE(scroll->GetHorizontalScrollbar()->Visible && scroll->GetVerticalScrollbar()->Visible);
    const int trackY = (plainBox.Top + plainBox.Bottom) / 2;
    // Takes the same offset from the top in each slider, which relies on the three being equally
    // tall. If the plain track's centre is 8 below its top, the gradient is probed 8 below its
    // own.
    const int gradientY = trackY + (gradientBox.Top - plainBox.Top);
    const int hueY = trackY + (hueBox.Top - plainBox.Top);
    // Relative to the slider, like the thumb above, so the probes add plainBox.Left.
    const int knobCentre = (plain->GetKnobRectangle().Left + plain->GetKnobRectangle().Right) / 2;

    struct Probe
    {
        const char* what;
        int x, y;
        Rgba expected;
        // Flat colours need only 2 to 4. The gradient ends get 16 because 4 pixels in the colour
        // has already begun to change, and the hue thirds get 30 because a pure hue lasts for just
        // a point on the track.
        int tolerance;
    } probes[] = {
        {"outside the panel", 4, 4, {0, 0, 0, 255}, 2},
        {"the ground", 300, 14, {0, 0, Shown(80), 255}, 3},
        {"the content inside the viewport", viewport.Left + 60, viewport.Bottom - 4, {0, Shown(60), 0, 255}, 3},
        {"the first button's yellow half at 0.75",
         firstBox.Left + 5,
         firstBox.Top + 12,
         {Shown(191), Shown(191), 0, 255},
         4},
        {"the first button's white half", firstBox.Right - 5, firstBox.Top + 12, Grey(191), 4},
        {"the disabled button at 0.4", secondBox.Right - 5, secondBox.Top + 12, Grey(102), 4},
        {"the plain track's grey at 0.75", plainBox.Right - 20, trackY, Grey(96), 4},
        {"the plain track's outline", plainBox.Right - 20, trackY - 3, {0, 0, 0, 255}, 3},
        {"the plain knob", plainBox.Left + knobCentre, trackY, Grey(191), 4},
        {"the plain knob's outline", plainBox.Left + plain->GetKnobRectangle().Left, trackY, {0, 0, 0, 255}, 3},
        {"the gradient's red end", gradientBox.Left + 4, gradientY, {Shown(191), 0, 0, 255}, 16},
        {"the gradient's blue end", gradientBox.Right - 4, gradientY, {0, 0, Shown(191), 255}, 16},
        {"the hue track's red start", hueBox.Left + 4, hueY, {Shown(191), 0, 0, 255}, 16},
        {"the hue track's green third", hueBox.Left + hueBox.GetWidth() / 3, hueY, {0, Shown(191), 0, 255}, 30},
        {"the hue track's blue two thirds", hueBox.Left + 2 * hueBox.GetWidth() / 3, hueY, {0, 0, Shown(191), 255}, 30},
        {"the vertical thumb", bar.Left + 7, bar.Top + (thumb.Top + thumb.Bottom) / 2, Grey(191), 4},
        {"the content clipped at the viewport's right",
         viewport.Right + 2,
         viewport.Top + 2,
         {0, 0, Shown(80), 255},
         3},
    };
    // EXPECT rather than ASSERT, so one run reports every probe that is off, with its place and
    // the colour found.
    for (const Probe& p : probes)
        EXPECT_PRED3(Near, at(p.x, p.y), p.expected, p.tolerance)
            << p.what << " at " << p.x << ", " << p.y << ": " << at(p.x, p.y);

    // The label's glyphs: white ink among the ground within its line.
    const Rectangle labelBox = absolute(*label);
    // Red and blue must both exceed 200, which rules out the ground: it has no red and its blue is
    // only about 20.
    int ink = 0;
    for (int y = labelBox.Top; y <= labelBox.Bottom; ++y)
        for (int x = labelBox.Left; x < labelBox.Left + 80; ++x)
            ink += at(x, y).r > 200 && at(x, y).b > 200;
    EXPECT_GT(ink, 30) << "the label's text";
    // The scrolled row's text shows inside the viewport only.
    int rowInk = 0, outside = 0;
    // The whole picture can be searched because the grounds have almost no red or green and the
    // buttons and knobs reach only about 135, which leaves white text to pass 200.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (at(x, y).r > 200 && at(x, y).g > 200)
            {
                const bool inside =
                    x >= viewport.Left && x <= viewport.Right && y >= viewport.Top && y <= viewport.Bottom;
                rowInk += inside;
                // The panel's own label is white too and lies outside the viewport, so only pixels
                // below the hue track count as escaped text.
                outside += !inside && y > hueBox.Bottom;
            }
    EXPECT_GT(rowInk, 30);
    EXPECT_EQ(outside, 0) << "no text below the tracks outside the viewport";
    // The hue probes at one and two thirds need a track long enough to keep the colours apart. The
    // panel's 300 pixels less two margins of 8 leave 284.
    EXPECT_GT(hueBox.GetWidth(), 200);

    primitives = nullptr;
    resources.reset();
    Core::EmbeddedFiles::SetTable(previous);
}

} // namespace
