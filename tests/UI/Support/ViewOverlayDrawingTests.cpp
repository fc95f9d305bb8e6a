// The title block drawn through the primitive renderer on OpenGL (llvmpipe in CI) and probed with tolerances: the
// logo upright and shrunk, the two lines of type and the rule between them, nothing around. Set
// SHOWDECK_KEEP_PICTURES to a folder to keep the picture as a PNG.

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "Model/Base/Library/ImageStoredImage.h"
#include "Model/Base/Project/Project.h"
#include "UI/Gx/PrimitivePicture.h"
#include "UI/Gx/PrimitiveRenderer.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RendererTest.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"
#include "UI/Support/Primitives/PrimitiveFont.h"
#include "UI/Support/ViewOverlayPainter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace
{
using namespace UI::Gx;
using namespace UI::Support;
using Core::Types::Ref;
using Core::Types::String;
using TestSupport::Rgba;

constexpr int Width = 640;
constexpr int Height = 360;

// Compares red, green and blue separately and ignores alpha, so the 255 in the expected colours is
// not checked.
bool Near(Rgba pixel, Rgba expected, int tolerance)
{
    return std::abs(pixel.r - expected.r) <= tolerance && std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance;
}

// All three channels have to be bright, so the pure red and blue of the logo never count as ink,
// nor do the dark edges of smoothed glyphs.
bool Ink(Rgba p)
{
    return p.r > 128 && p.g > 128 && p.b > 128;
}

// All four bounds are inclusive, which is why the full width is passed as 0 to Width - 1.
int Count(const TestSupport::PrimitivePicture& picture, int left, int top, int right, int bottom,
          const std::function<bool(Rgba)>& test)
{
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            count += test(picture.At(x, y)) ? 1 : 0;
    return count;
}

} // namespace

TEST(GxViewOverlayDrawing, TitleBlockInTheBottomLeftCorner)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    const Core::EmbeddedFiles::Record* previous = Core::EmbeddedFiles::GetTable();
    // The built-in table is set before the resources are created, and the previous one returns
    // only after they are released.
    Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
    std::unique_ptr<RenderResources> resources = RenderResources::Create(renderer.get());
    ASSERT_TRUE(resources);
    ASSERT_TRUE(resources->labelFont);
    Ref<PrimitiveRenderer> primitives(
        new PrimitiveRenderer(renderer.get(), resources.get(), PrimitiveRenderer::ModeModel));

    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr);
    ASSERT_TRUE(project);
    project->ProjectName.Set(String(u"Showdeck Arena"), false);
    project->ProjectDate.Set(String(u"12 May 2026"), false);
    project->ProjectLocation.Set(String(u"Hall 3"), false);
    // 200 x 100, red above and blue below: drawn at 96 x 48, centred on the text, standing at x 15 to 111 and
    // y 304 to 352.
    Ref<Core::Imaging::Image> logo(Core::Imaging::Image::Create(200, 100, true));
    // Two colours make the direction visible: a logo drawn upside down would show blue at y 310,
    // where red is expected.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            logo->GetPixels()[y * 200 + x] = y < 50 ? 0xFFFF0000u : 0xFF0000FFu;
    project->DrawingLogo.Set(Ref<Model::Base::ImageStoredImage>(new Model::Base::ImageStoredImage(nullptr, logo)),
                             false);

    RenderingContext context(0, 0, Width, Height, 1.0f, 4.0f / 3.0f);
    context.modelSpace = ModelSpaceLive;
    context.solidFaces = 1;
    context.projectInformation = 1;
    PrimitiveBuffer buffer(false);
    ViewOverlayPainter painter(project.get());
    // Declared outside the block because the probes need it after the render lock is gone.
    float ruleEnd = 0;
    {
        // Painting and measuring run under the lock; the braces release it before the picture is
        // drawn.
        RenderLock lock(*resources);
        painter.Paint(*resources, buffer, context, false);
        PrimitiveFont& font = *resources->labelFont;
        // The text starts at 15 + 96 + 25 = 136, and the rule is 1.35 times as wide as the wider
        // line. Measuring with the same font keeps the probes right whatever its glyph widths are.
        ruleEnd = 136 + 1.35f * std::max(font.MeasureText(String(u"Showdeck Arena"), 0.25f),
                                         font.MeasureText(String(u"12 May 2026 Hall 3"), 0.125f));
    }
    TestSupport::PrimitivePicture picture(Width, Height);
    ASSERT_TRUE(picture.Draw(*renderer, *resources, *primitives, {&buffer}));
    picture.Keep("view-overlay");

    // The rule's probes use y 336 because it is 2 high from 360 - 16 - 3 - 5 - 1 = 335. Those at
    // its end stay 2 inside and 3 outside, since the computed end can be a fraction.
    struct Probe
    {
        const char* what;
        int x, y;
        Rgba expected;
        int tolerance;
    } probes[] = {
        {"the logo's upper half", 60, 310, {255, 0, 0, 255}, 8},
        {"the logo's lower half", 60, 346, {0, 0, 255, 255}, 8},
        {"the logo's left edge", 16, 320, {255, 0, 0, 255}, 8},
        {"left of the logo", 12, 320, {0, 0, 0, 255}, 2},
        {"above the logo", 60, 300, {0, 0, 0, 255}, 2},
        {"below the logo", 60, 355, {0, 0, 0, 255}, 2},
        {"in the gap after the logo", 124, 328, {0, 0, 0, 255}, 2},
        {"the rule's start", 138, 336, {255, 255, 255, 255}, 8},
        {"the rule's end", int(ruleEnd) - 2, 336, {255, 255, 255, 255}, 8},
        {"past the rule", int(ruleEnd) + 3, 336, {0, 0, 0, 255}, 2},
        {"above the block", 300, 200, {0, 0, 0, 255}, 2},
    };
    for (const Probe& p : probes)
        EXPECT_PRED3(Near, picture.At(p.x, p.y), p.expected, p.tolerance)
            << p.what << " at " << p.x << ", " << p.y << ": " << picture.At(p.x, p.y);

    // White type in the title's band (y 301 to 333) and the subtitle's (339 to 355), both starting at x 136.
    EXPECT_GT(Count(picture, 136, 301, 400, 333, Ink), 300) << "the title";
    // The ink counts are only lower limits, so small differences in glyph smoothing do not matter.
    EXPECT_GT(Count(picture, 136, 339, 300, 355, Ink), 80) << "the date and location";
    // Covers the columns between the logo's end at 111 and the text's start at 136.
    EXPECT_EQ(Count(picture, 112, 290, 134, 359, Ink), 0) << "nothing between logo and text";
    EXPECT_EQ(Count(picture, 0, 0, Width - 1, 290, Ink), 0) << "nothing above the block";

    // The primitive renderer was built on the resources, so it goes first; the embedded table is
    // restored last.
    primitives = nullptr;
    project.reset();
    resources.reset();
    Core::EmbeddedFiles::SetTable(previous);
}
