// The in-view widget kit per frame: a tree of 300 widgets (a root and 30 rows of a label, three sliders of the
// three track styles, two buttons, a scroll bar, a right-aligned label and a fourth slider) drawn into a primitive
// buffer, beside adding the same rectangles, ramps, images and texts to the buffer directly; and 10,000 mouse moves
// routed through the space, hovering and dragging a slider. The "ratio" line after the table gives the tree's time
// divided by the direct adds', both timed in alternating rounds.

#include "Core/Imaging/Image.h"
#include "UI/Support/GxUiControls.h"
#include "UI/Support/GxUiLayout.h"
#include "UI/Support/GxUiSpace.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include "AlternatingRounds.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{
using namespace UI::Support;
using Core::Types::Color;
using Core::Types::Ref;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Rectangle;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector2i;

constexpr int Rows = 30;
constexpr int ViewWidth = 1280;
constexpr int ViewHeight = 1024;
constexpr int Moves = 10000;

// Shared by all the sliders, so it keeps just the last value reported by whichever slider changed,
// and Route hands that value back as its result.
struct Handler : GxUiSliderHandler
{
    float last = 0.0f;
    void SliderChanged(GxUiSlider*, float value, bool) override { last = value; }
};

// One add of the direct drawing, in view pixels.
struct Add
{
    // Carries the widget's place in ModelTransform, so the rectangle below is relative to the
    // widget's top left corner and not to the view.
    PrimitiveBuffer::State state;
    Rectangle rectangle;
    Core::Imaging::Image* texture = nullptr; // AddImage of the whole texture when set
    // Points into the label itself, so the label must outlive the add; Pane holds its labels for
    // as long as its adds.
    const Core::Types::String* text = nullptr;
    float scale = 0.0f;
    std::int32_t alignment = 0;
};

// Owns both sides of the comparison: the constructor builds the widget tree and then records from
// it the flat list of adds. DrawTree and DrawDirect fill the same buffer and empty it again, so
// either can follow the other. Route works on the same widgets.
struct Pane
{
    // Declared ahead of root, whose initialiser already takes the space; members are initialised
    // in the order of declaration.
    Ref<GxUiSpace> space = GxUiSpace::Create(nullptr, nullptr, nullptr);
    Ref<GxUiWindow> root{new GxUiWindow(space.Get(), nullptr, 0)};
    Ref<Core::Imaging::Image> image{Core::Imaging::Image::Create(24, 24, true)};
    Handler handler;
    std::vector<Ref<GxUiWindow>> windows;
    std::vector<Ref<GxUiSlider>> sliders;
    std::vector<Ref<GxUiLabel>> labels;
    std::vector<Ref<GxUiButton>> buttons;
    std::vector<Ref<GxUiScrollbar>> bars;
    std::vector<Add> adds;
    PrimitiveBuffer buffer{false};
    // Overwritten by DrawTree and DrawDirect alike, so a caller that compares the two must copy it
    // between the calls.
    long calls = 0; // draw calls of the last frame

    Pane()
    {
        Ref<GxUiLayout> column = GxUiLayout::CreateVertical(space.Get());
        column->Margin = 4;
        column->Spacing = 2;
        root->SetLayout(column);
        windows.push_back(root);
        for (int r = 0; r < Rows; ++r)
        {
            Ref<GxUiWindow> row(new GxUiWindow(space.Get(), root.Get(), 0));
            Ref<GxUiLayout> line = GxUiLayout::CreateHorizontal(space.Get());
            line->Spacing = 4;
            row->SetLayout(line);
            column->AddWindow(row.Get(), 0);
            windows.push_back(row);
            auto label = [&](int alignment, const char16_t* text) {
                Ref<GxUiLabel> made(new GxUiLabel(row.Get(), alignment));
                made->SetText(Core::Types::String(text));
                line->AddWindow(made.Get(), 1);
                labels.push_back(made);
            };
            auto slider = [&](std::int32_t style, float value) {
                Ref<GxUiSlider> made(new GxUiSlider(row.Get(), &handler));
                made->TrackStyle = style;
                made->GradientStart = Color(255, 0, 0);
                made->GradientEnd = Color(0, 0, 255);
                made->HasValue = 1;
                made->Value = value;
                line->AddWindow(made.Get(), 2);
                sliders.push_back(made);
            };
            label(0, u"Intensity");
            slider(GxUiSlider::PlainTrack, 0.25f);
            slider(GxUiSlider::GradientTrack, 0.5f);
            slider(GxUiSlider::HueTrack, 0.75f);
            for (int b = 0; b < 2; ++b)
            {
                Ref<GxUiButton> made(new GxUiButton(row.Get(), {24, 24}, image, nullptr));
                line->AddWindow(made.Get(), 0);
                buttons.push_back(made);
            }
            Ref<GxUiScrollbar> bar(new GxUiScrollbar(row.Get(), GxUiScrollbar::Horizontal, nullptr));
            bar->VisibleFraction = 0.3f;
            bar->Position = 0.4f;
            line->AddWindow(bar.Get(), 1);
            bars.push_back(bar);
            label(1, u"100 %");
            // The last row has no fourth slider: with the root the tree holds 300 widgets.
            if (r + 1 < Rows)
                slider(GxUiSlider::PlainTrack, 1.0f);
        }
        // Must come before RecordAdds, which reads the absolute bounds, tracks, knobs and thumbs
        // of the widgets. Right and bottom name the last pixel, hence the - 1.
        root->SetBounds(Rectangle{0, 0, ViewWidth - 1, ViewHeight - 1, true});
        RecordAdds();
    }

    // Adds up to 300: 31 windows (the root and 30 rows), 119 sliders (4 x 30 - 1), 60 labels, 60
    // buttons and 30 scroll bars. main refuses to run with any other total, so a change to the
    // rows must keep the sum or change that check too.
    std::size_t WidgetCount() const
    {
        return windows.size() + sliders.size() + labels.size() + buttons.size() + bars.size();
    }

    // What each control draws at rest, as plain adds with the states the kit would use.
    void RecordAdds()
    {
        PrimitiveBuffer::State base;
        // Maps view pixels to clip space with y pointing down: x = 0 goes to -1, x = 640 to 640 x
        // 2 / 1280 - 1 = 0 and x = 1280 to 1, while y = 0 goes to 1 and y = 1024 to -1.
        base.ViewTransform[0] = 2.0f / ViewWidth;
        base.ViewTransform[5] = -2.0f / ViewHeight;
        base.ViewTransform[10] = -1.0f;
        base.ViewTransform[12] = -1.0f;
        base.ViewTransform[13] = 1.0f;
        // Starts a widget's state from the shared view transform and moves the origin to the
        // widget's absolute top left corner, so that the rectangles the controls give relative to
        // themselves can be used unchanged.
        auto placed = [&](const GxUiWindow& window, std::uint32_t layer) {
            PrimitiveBuffer::State state = base;
            const Rectangle at = window.GetAbsoluteBounds();
            state.ModelTransform = Matrix4f::Translation(float(at.Left), float(at.Top), 0);
            state.Layer = layer;
            return state;
        };
        // Shrinks a rectangle by one pixel on each side, so 10 to 20 becomes 11 to 19. Drawn over
        // the full rectangle in the outline colour, it leaves a frame one pixel wide.
        auto inset = [](Rectangle r) { return Rectangle{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1, true}; };
        // Scales every recorded colour except that of the labels, which stay plain white.
        const float normal = space->NormalFactor;
        auto addLabel = [&](GxUiLabel& label) {
            Add add{placed(label, 2), label.Bounds, nullptr, &label.Text, 0.5f, label.Alignment};
            add.state.Color = Color::White;
            adds.push_back(add);
        };
        // Builds a slider from the back to the front, each step one layer higher: track outline,
        // track fill, knob outline, knob fill. Plain and hue tracks take four adds on layers 2 to
        // 5; a gradient track takes five on layers 2 to 6, because its fill needs two.
        auto addSlider = [&](GxUiSlider& slider) {
            PrimitiveBuffer::State state = placed(slider, 2);
            state.Color = Color::Scale(space->OutlineColor, normal);
            adds.push_back({state, slider.GetTrackRectangle()});
            state.Layer += 1;
            if (slider.TrackStyle == GxUiSlider::PlainTrack)
            {
                state.Color = Color::Scale(space->TrackColor, normal);
                adds.push_back({state, inset(slider.GetTrackRectangle())});
            }
            else if (slider.TrackStyle == GxUiSlider::GradientTrack)
            {
                // The gradient is two fills: the start colour over the whole track, then the end
                // colour blended over it through the alpha ramp, stretched to the same rectangle.
                state.Color = Color::Scale(slider.GradientStart, normal);
                adds.push_back({state, inset(slider.GetTrackRectangle())});
                state.Layer += 1;
                state.BlendMode = 1;
                state.Color = Color::Scale(slider.GradientEnd, normal);
                adds.push_back({state, inset(slider.GetTrackRectangle()), space->AlphaRamp.Get()});
            }
            else
            {
                state.Color = Color::Scale(Color::White, normal);
                adds.push_back({state, inset(slider.GetTrackRectangle()), space->HueRamp.Get()});
            }
            state.Layer += 1;
            // Undoes the blending that the gradient branch switched on; the knob is drawn with
            // mode 0 for each track style.
            state.BlendMode = 0;
            state.Color = Color::Scale(space->OutlineColor, normal);
            adds.push_back({state, slider.GetKnobRectangle()});
            state.Layer += 1;
            state.Color = Color::Scale(space->ForegroundColor, normal);
            adds.push_back({state, inset(slider.GetKnobRectangle())});
        };
        // A button at rest is its image alone, tinted and blended over the full size of the
        // widget, without outline or fill.
        auto addButton = [&](GxUiButton& button) {
            PrimitiveBuffer::State state = placed(button, 2);
            state.BlendMode = 1;
            state.Color = Color::Scale(space->ForegroundColor, normal);
            adds.push_back({state, Rectangle{0, 0, button.GetWidth() - 1, button.GetHeight() - 1, true}, image.Get()});
        };
        auto addBar = [&](GxUiScrollbar& bar) {
            PrimitiveBuffer::State state = placed(bar, 2);
            state.Color = Color::Scale(space->OutlineColor, normal);
            adds.push_back({state, bar.GetThumbRectangle()});
            state.Layer += 1;
            state.Color = Color::Scale(space->ForegroundColor, normal);
            adds.push_back({state, inset(bar.GetThumbRectangle())});
        };
        // In the order the tree draws them, so that both make the same draw calls.
        for (GxUiWindow* row : root->GetChildren())
            for (GxUiWindow* child : row->GetChildren())
            {
                // A control of another kind would record nothing here. If it draws triangles in
                // the tree, the totals differ and main stops before measuring, so a new kind needs
                // its own branch.
                if (auto* label = dynamic_cast<GxUiLabel*>(child))
                    addLabel(*label);
                else if (auto* slider = dynamic_cast<GxUiSlider*>(child))
                    addSlider(*slider);
                else if (auto* button = dynamic_cast<GxUiButton*>(child))
                    addButton(*button);
                else if (auto* bar = dynamic_cast<GxUiScrollbar*>(child))
                    addBar(*bar);
            }
    }

    long DrawTree()
    {
        space->Draw(buffer, ViewWidth, ViewHeight);
        // The counts must be read before the buffer is emptied. Emptying it at the end lets the
        // next frame, from either way of drawing, start from zero and keeps the totals those of
        // one frame.
        calls = long(buffer.GetTriangleDrawCalls().Count());
        const long triangles = long(buffer.GetTriangles().Count());
        benchmark::DoNotOptimize(buffer.GetTriangles().Data());
        buffer.Empty();
        return triangles;
    }

    long DrawDirect()
    {
        for (const Add& add : adds)
        {
            const Rectangle& r = add.rectangle;
            if (add.text != nullptr)
            {
                // Of a label's rectangle only the width counts, as the model transform already
                // holds its place. Left-aligned text starts at x = 0 and right-aligned text is
                // anchored at x = width, both 3 pixels down.
                Vector2f at(add.alignment == 0 ? 0.0f : float(r.GetWidth()), 3.0f);
                if (add.alignment == 0)
                    space->Font->DrawText(buffer, add.state, *add.text, at, add.scale, float(r.GetWidth()));
                else
                    space->Font->DrawRightAlignedText(buffer, add.state, *add.text, at, add.scale, float(r.GetWidth()));
                continue;
            }
            if (add.texture != nullptr)
            {
                // The recorded state carries no texture, so a copy gets it; the image is then
                // stretched from its full size to the rectangle.
                PrimitiveBuffer::State textured = add.state;
                textured.Texture = add.texture;
                buffer.AddImage(textured, r.Left, r.Top, r.GetWidth(), r.GetHeight(), 0, 0,
                                std::int32_t(add.texture->GetWidth()), std::int32_t(add.texture->GetHeight()));
                continue;
            }
            buffer.AddRectangle(add.state, float(r.Left), float(r.Top), float(r.GetWidth()), float(r.GetHeight()));
        }
        calls = long(buffer.GetTriangleDrawCalls().Count());
        const long triangles = long(buffer.GetTriangles().Count());
        benchmark::DoNotOptimize(buffer.GetTriangles().Data());
        buffer.Empty();
        return triangles;
    }

    // Moves over the pane without a press, then a drag of the first slider by as many moves; returns the value the
    // drag left.
    float Route()
    {
        // Drops any owner of the mouse left from before, so that the first half of the moves
        // hovers instead of feeding a drag.
        space->MouseOwner = nullptr;
        // x runs along the view while y jumps by 7 and wraps at the bottom, which spreads the
        // moves over all the rows: i = 200 gives (200, 376), i = 1300 gives (20, 908).
        for (int i = 0; i < Moves / 2; ++i)
            space->Mouse(GxUiMouse::Move, {i % ViewWidth, (i * 7) % ViewHeight}, {}, 0);
        GxUiSlider& slider = *sliders.front();
        // Puts the knob back to where the slider was built, since the previous run left it where
        // its drag ended. This has to precede GetKnobRectangle, or the press would aim at the old
        // place.
        slider.Value = 0.25f;
        const Rectangle at = slider.GetAbsoluteBounds();
        const Rectangle knob = slider.GetKnobRectangle();
        // The knob's centre in view pixels: the slider's absolute corner plus the middle of the
        // knob, which is relative to the slider.
        const Vector2i grab(at.Left + (knob.Left + knob.Right) / 2, at.Top + (knob.Top + knob.Bottom) / 2);
        space->Mouse(GxUiMouse::Move, grab, {}, 0);
        space->Mouse(GxUiMouse::LeftDown, grab, {}, 0);
        // Swings the pointer from 20 pixels left of the grab point to 19 right of it, over and
        // over, so the value keeps changing; the last move, i = 4999, is at +19.
        for (int i = 0; i < Moves / 2; ++i)
            space->Mouse(GxUiMouse::Move, {grab.x + (i % 40) - 20, grab.y}, {}, GxUiMouse::Shift);
        space->Mouse(GxUiMouse::LeftUp, grab, {}, 0);
        // Leaves the pointer outside the view, so that it rests over no widget when the tree is
        // next drawn.
        space->Mouse(GxUiMouse::Move, {-10, -10}, {}, 0);
        return handler.last;
    }
};

// Built on the first call, which main makes before any timing, and shared by all the benchmarks,
// so that the tree and the direct adds work from the same widgets and buffer.
Pane& ThePane()
{
    static Pane pane;
    return pane;
}

void DrawWidgetTree(benchmark::State& state)
{
    Pane& pane = ThePane();
    for (auto _ : state)
        benchmark::DoNotOptimize(pane.DrawTree());
    state.SetItemsProcessed(state.iterations() * long(pane.WidgetCount()));
}

void AddTheSameDirectly(benchmark::State& state)
{
    Pane& pane = ThePane();
    for (auto _ : state)
        benchmark::DoNotOptimize(pane.DrawDirect());
    // Counts widgets and not adds, so that the rate can be set beside that of DrawWidgetTree.
    state.SetItemsProcessed(state.iterations() * long(pane.WidgetCount()));
}

void RouteTenThousandMoves(benchmark::State& state)
{
    Pane& pane = ThePane();
    for (auto _ : state)
        benchmark::DoNotOptimize(pane.Route());
    // The four events around the drag (approach, press, release and leaving) are timed but not
    // counted.
    state.SetItemsProcessed(state.iterations() * Moves);
}

BENCHMARK(DrawWidgetTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(AddTheSameDirectly)->Unit(benchmark::kMicrosecond);
// Benchmarks run in the order of registration, so by default both drawing runs are over before the
// drag moves the first slider away from its recorded knob.
BENCHMARK(RouteTenThousandMoves)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Pane& pane = ThePane();
    const long tree = pane.DrawTree();
    const long treeCalls = pane.calls;
    const long direct = pane.DrawDirect();
    // The comparison means something only if both ways produce the same work, so widgets,
    // triangles and draw calls must agree, and an empty frame on both sides does not pass as
    // agreement.
    if (!pane.space->Font || pane.WidgetCount() != 300 || tree != direct || tree == 0 || treeCalls != pane.calls)
    {
        std::fprintf(stderr,
                     "the tree (%zu widgets, %ld triangles, %ld calls) and the direct adds (%ld, %ld) differ; "
                     "not benchmarking\n",
                     pane.WidgetCount(), tree, treeCalls, direct, pane.calls);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The medians are in seconds, hence the factor 1e3 for the milliseconds printed below.
    const RoundMedians medians = MedianOfAlternatingRounds(
        400, [&] { benchmark::DoNotOptimize(pane.DrawTree()); }, [&] { benchmark::DoNotOptimize(pane.DrawDirect()); });
    std::printf("ratio %-34s tree %7.3f ms, direct %7.3f ms, tree/direct %5.2f (%ld triangles, %ld calls)\n",
                "300 widgets per frame", medians.first * 1e3, medians.second * 1e3, medians.first / medians.second,
                tree, treeCalls);
    return 0;
}
