// The navigator's drawing through the primitive renderer on OpenGL (llvmpipe in CI), probed with tolerances: the
// plan-view frame with the selection's strips, the key hints of a navigation drag and the view cube; then the 3D
// box with a rubber band dragged leftwards. Set SHOWDECK_KEEP_PICTURES to a folder to keep the pictures as PNGs.

#include "Core/EmbeddedFiles.h"
#include "UI/Gx/PrimitivePicture.h"
#include "UI/Gx/PrimitiveRenderer.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RendererTest.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/GxUiSpace.h"
#include "UI/Support/Navigator.h"
#include "UI/Support/NavigatorStrips.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include "NavigatorTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <tuple>

namespace
{
using namespace UI::Gx;
using namespace UI::Support;
using Core::Types::Ref;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Rectangle;
using NavigatorTesting::TopDown;
using TestSupport::Rgba;
namespace Kinds = Core::Windows::MouseKinds;

constexpr int Width = 400;
constexpr int Height = 300;
constexpr int ShiftKey = 1, Shift = 1;

bool Near(Rgba pixel, Rgba expected, int tolerance)
{
    return std::abs(pixel.r - expected.r) <= tolerance && std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance;
}

// Pixels of a rectangle (inclusive) that pass a test.
int Count(const TestSupport::PrimitivePicture& picture, Rectangle r, const std::function<bool(Rgba)>& test)
{
    int count = 0;
    for (int y = std::max(r.Top, 0); y <= std::min(r.Bottom, Height - 1); ++y)
        for (int x = std::max(r.Left, 0); x <= std::min(r.Right, Width - 1); ++x)
            count += test(picture.At(x, y)) ? 1 : 0;
    return count;
}

bool Red(Rgba p)
{
    return p.r > 60 && p.g < 30 && p.b < 30;
}

// The drawing-information colour's green, cube outlines, labels and the view strip's icons.
bool Green(Rgba p)
{
    return p.g > 60 && p.r < 30;
}

// A navigator in a 400 x 300 view with its widget space, drawn as the view draws a frame: the selection indicator,
// the overlay, then the widgets.
class NavigatorDrawingTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = Core::EmbeddedFiles::GetTable();
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        saved = UI::Gx::RenderingConfiguration::Get();
    }
    void TearDown() override
    {
        navigator.reset();
        space = nullptr;
        primitives = nullptr;
        resources.reset();
        renderer.reset();
        UI::Gx::RenderingConfiguration::Set(saved);
        Core::EmbeddedFiles::SetTable(previous);
    }
    // Takes the test's renderer, which outlives what is made with it.
    void Start(std::unique_ptr<D3D11Renderer> made)
    {
        renderer = std::move(made);
        resources = RenderResources::Create(renderer.get());
        ASSERT_TRUE(resources);
        primitives = new PrimitiveRenderer(renderer.get(), resources.get(), PrimitiveRenderer::ModeModel);
        space = GxUiSpace::Create(nullptr, renderer.get(), resources.get());
        navigator = Navigator::Create(space, &handler);
        navigator->SetNavigationModes(false);
        navigator->SetViewSize(Width, Height);
    }
    void Frame(const Navigator::ViewDescription& view, TestSupport::PrimitivePicture& picture, const char* name)
    {
        PrimitiveBuffer selection(false), overlay(false), widgets(false);
        navigator->DrawSelection(view, selection);
        navigator->DrawOverlay(view, overlay, true);
        space->Draw(widgets, Width, Height);
        ASSERT_TRUE(picture.Draw(*renderer, *resources, *primitives, {&selection, &overlay, &widgets}));
        picture.Keep(name);
    }

    const Core::EmbeddedFiles::Record* previous = nullptr;
    UI::Gx::RenderingConfiguration saved;
    NavigatorTesting::RecordingHandler handler;
    std::unique_ptr<D3D11Renderer> renderer;
    std::unique_ptr<RenderResources> resources;
    Ref<PrimitiveRenderer> primitives;
    Ref<GxUiSpace> space;
    std::unique_ptr<Navigator> navigator;
};

TEST_F(NavigatorDrawingTests, PlanFrameStripsHintsAndCube)
{
    GPU_TEST_RENDERER_OR_SKIP(made);
    ASSERT_NO_FATAL_FAILURE(Start(std::move(made)));
    // A point selection at (150, 150) with every strip button.
    navigator->SetSelectionExtent({-5, 0, 0}, {-5, 0, 0}, 0x400000u - 1);
    // A middle drag with Shift held.
    navigator->OnMouse(nullptr, {Width, Height}, Kinds::MiddleDown, {60, 250}, {}, 0);
    navigator->OnKey(ShiftKey, true, Shift);

    const Navigator::ViewDescription view = TopDown(true);
    TestSupport::PrimitivePicture picture(Width, Height, true);
    ASSERT_NO_FATAL_FAILURE(Frame(view, picture, "navigator-plan"));

    const Rectangle frame = navigator->GetFrame();
    ASSERT_EQ(frame, (Rectangle{136, 136, 164, 164, true}));
    // Additive fills: the colour at 92 / 255 over black.
    EXPECT_PRED3(Near, picture.At(150, 150), (Rgba{92, 0, 0, 255}), 4) << picture.At(150, 150);
    EXPECT_PRED3(Near, picture.At(137, 163), (Rgba{92, 0, 0, 255}), 4) << "the frame's corner";
    EXPECT_PRED3(Near, picture.At(134, 150), (Rgba{0, 0, 0, 255}), 2) << "beside the frame";

    // The key caps: Shift's rim in the highlight red, Ctrl's in white; the names of the modes beside them.
    EXPECT_PRED3(Near, picture.At(13, 24), (Rgba{255, 0, 0, 255}), 40) << picture.At(13, 24);
    EXPECT_PRED3(Near, picture.At(13, 60), (Rgba{255, 255, 255, 255}), 40) << picture.At(13, 60);
    EXPECT_PRED3(Near, picture.At(30, 40), (Rgba{0, 0, 0, 255}), 2) << "between the lines";
    EXPECT_GT(Count(picture, {68, 15, 260, 31, true}, Red), 40) << "the Shift line's text";
    EXPECT_GT(Count(picture, {68, 51, 260, 67, true}, [](Rgba p) { return p.r > 150 && p.g > 150 && p.b > 150; }), 40)
        << "the Ctrl line's text";

    // The selection strip's four icons in the navigator's red, the editing strip's six segments too.
    for (Navigator::RoundButton* button :
         {navigator->GetSelectionStrip()->GetChangeButton(), navigator->GetSelectionStrip()->GetControlButton(),
          navigator->GetSelectionStrip()->GetDragButton(), navigator->GetSelectionStrip()->GetInformationButton()})
        EXPECT_GT(Count(picture, button->GetAbsoluteBounds(), Red), 20) << button->GetAbsoluteBounds().Left;
    const Rectangle editing = navigator->GetEditingStrip()->Bounds;
    EXPECT_EQ(editing.Right, 164) << "on the frame's top-right corner, 8 pixels above it";
    EXPECT_EQ(editing.Bottom, 128);
    EXPECT_GT(Count(picture, editing, Red), 150);
    // The view strip's icons in the drawing-information colour, on black plates.
    EXPECT_GT(Count(picture, navigator->GetViewStrip()->GetNavigateButton()->GetAbsoluteBounds(), Green), 30);
    EXPECT_GT(Count(picture, navigator->GetViewStrip()->GetOptionsButton()->GetAbsoluteBounds(), Green), 30);

    // The cube: its front face square on to the camera around (344, 216), 54 pixels across, outlined and
    // labelled in green; its dark fill hides the faces behind it (whose edges would show inside the outline);
    // nothing of it below the view strip's top.
    EXPECT_GT(Count(picture, {314, 186, 374, 246, true}, Green), 80) << "outline and label";
    EXPECT_EQ(Count(picture, {322, 192, 338, 206, true}, Green), 0) << "a back edge would cross here";
    EXPECT_GT(Count(picture, {316, 214, 319, 218, true}, Green), 0) << "the left edge";
    EXPECT_GT(Count(picture, {369, 214, 372, 218, true}, Green), 0) << "the right edge";
    EXPECT_EQ(Count(picture, {300, 250, 399, 255, true}, Green), 0);
}

TEST_F(NavigatorDrawingTests, BoxAndStippledRubberBand)
{
    GPU_TEST_RENDERER_OR_SKIP(made);
    ASSERT_NO_FATAL_FAILURE(Start(std::move(made)));
    // A box seen from above: its top face covers x 198-302, y 73-152 with the margin.
    navigator->SetSelectionExtent({0, 0, 0}, {10, 2, 10}, 0);
    // A rubber band from (120, 120) up and to the left to (20, 20).
    for (auto [kind, x, y] : {std::tuple{Kinds::LeftDown, 120, 120}, {Kinds::Move, 20, 20}, {Kinds::Move, 20, 20}})
        navigator->OnMouse(nullptr, {Width, Height}, kind, {x, y}, {}, 0);
    ASSERT_EQ(navigator->GetState(), Navigator::State::Pressed);

    Navigator::ViewDescription view = TopDown(false);
    const float pi = std::numbers::pi_v<float>;
    view.view = Matrix4f::RotationX(0.5f) * Matrix4f::RotationY(pi / 5);
    TestSupport::PrimitivePicture picture(Width, Height, true);
    ASSERT_NO_FATAL_FAILURE(Frame(view, picture, "navigator-box"));

    EXPECT_EQ(navigator->GetVisibleFaces(), 1u);
    EXPECT_PRED3(Near, picture.At(250, 110), (Rgba{92, 0, 0, 255}), 4) << "the top face, added";
    EXPECT_PRED3(Near, picture.At(250, 60), (Rgba{0, 0, 0, 255}), 2) << "above the box";
    // The band's fill blended at 92 / 255 inside; its outline in dashes along the top edge.
    EXPECT_PRED3(Near, picture.At(70, 70), (Rgba{92, 0, 0, 255}), 4) << picture.At(70, 70);
    const int dashed = Count(picture, {21, 20, 119, 20, true}, [](Rgba p) { return p.r > 200; });
    EXPECT_GT(dashed, 20) << "dashes";
    EXPECT_LT(dashed, 90) << "with gaps between them";
    // The turned cube shows more than one face: green outlines on either side of its centre.
    EXPECT_GT(Count(picture, {300, 176, 343, 256, true}, Green), 30);
    EXPECT_GT(Count(picture, {345, 176, 390, 256, true}, Green), 30);
}

} // namespace
