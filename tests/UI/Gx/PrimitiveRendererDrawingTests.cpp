// The primitive renderer drawing on OpenGL (llvmpipe in CI): one 256 x 256 picture with layers, alpha and
// additive blending, a textured quad, a 3-pixel wide line and a 15-pixel stipple, probed with tolerances. Set
// SHOWDECK_KEEP_PICTURES to a folder to keep the picture as a PNG.

#include "UI/Gx/PrimitiveRenderer.h"

#include "Core/EmbeddedFiles.h"
#include "Core/Imaging/Image.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include "PrimitivePicture.h"
#include "RendererTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace UI::Gx;
using Core::Types::Color;
using Core::Types::Composite::Matrix4f;
using UI::Support::PrimitiveBuffer;

constexpr int Size = 256;

using TestSupport::Rgba;

bool Near(Rgba pixel, Rgba expected)
{
    constexpr int tolerance = 4;
    return std::abs(pixel.r - expected.r) <= tolerance && std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance && std::abs(pixel.a - expected.a) <= tolerance;
}

// Pixels (x right, y down, 0 to 256) onto clip space, the top row at y = +1.
PrimitiveBuffer::State PixelState(std::uint32_t layer, Color color, std::uint32_t blend = 0)
{
    PrimitiveBuffer::State state;
    state.ViewTransform = Matrix4f::Translation(-1.0f, 1.0f, 0.0f) * Matrix4f::Scaling(2.0f / Size, -2.0f / Size, 1.0f);
    state.DepthWrite = 0;
    state.Layer = layer;
    state.Color = color;
    state.BlendMode = blend;
    return state;
}

TEST(GxPrimitiveRendererDrawingTests, LayersBlendingTextureWideLineAndStipple)
{
    GPU_TEST_RENDERER_OR_SKIP(renderer);
    const Core::EmbeddedFiles::Record* previous = Core::EmbeddedFiles::GetTable();
    Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
    auto resources = RenderResources::Create(renderer.get());
    ASSERT_TRUE(resources);
    Core::Types::Ref<PrimitiveRenderer> primitives(
        new PrimitiveRenderer(renderer.get(), resources.get(), PrimitiveRenderer::ModeModel));

    // An image: its left half white, its right half black, opaque.
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(8, 8, true));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image->GetPixels()[y * 8 + x] = x < 4 ? 0xFFFFFFFFu : 0xFF000000u;

    // A one-pixel checker, drawn a quarter of its size: its mip levels average it to a grey, in whatever space
    // the driver averages sRGB texels.
    Core::Types::Ref<Core::Imaging::Image> checker(Core::Imaging::Image::Create(64, 64, true));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker->GetPixels()[y * 64 + x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;

    PrimitiveBuffer shapes(false);
    PrimitiveBuffer wide(true);
    // Recorded top layer first: the renderer orders them.
    shapes.AddRectangle(PixelState(3, Color(255, 255, 0)), 150, 150, 40, 40);       // yellow on top
    shapes.AddRectangle(PixelState(2, Color(0, 0, 0)), 140, 140, 60, 60);           // black below it
    shapes.AddRectangle(PixelState(0, Color(0, 0, 255)), 0, 0, Size, Size);         // blue ground
    shapes.AddRectangle(PixelState(1, Color(255, 0, 0, 128), 1), 0, 0, 128, 128);   // half red over it
    shapes.AddRectangle(PixelState(1, Color(0, 255, 0, 255), 2), 128, 0, 128, 128); // green added to it
    PrimitiveBuffer::State textured = PixelState(1, Color::White);
    textured.Texture = image.Get();
    shapes.AddRectangle(textured, 0, 128, 128, 128);
    PrimitiveBuffer::State minified = PixelState(1, Color::White);
    minified.Texture = checker.Get();
    shapes.AddRectangle(minified, 208, 144, 16, 16);
    PrimitiveBuffer::State dashed = PixelState(4, Color(0, 0, 0));
    dashed.Stippled = 1;
    shapes.AddLine(dashed, {130, 100.5f, 0}, {250, 100.5f, 0});
    PrimitiveBuffer::State line = PixelState(4, Color(255, 255, 255));
    line.LineWidth = 3.0f;
    wide.AddLine(line, {140, 230.5f, 0}, {250, 230.5f, 0});
    // Never drawn.
    shapes.AddRectangle(PixelState(PrimitiveRenderer::NeverDrawnLayer, Color(255, 0, 255)), 0, 0, Size, Size);

    TestSupport::PrimitivePicture picture(Size, Size);
    ASSERT_TRUE(picture.Draw(*renderer, *resources, *primitives, {&shapes, &wide}));
    auto at = [&picture](int x, int y) { return picture.At(x, y); };
    picture.Keep("primitive-renderer");

    struct Probe
    {
        const char* what;
        int x, y;
        Rgba expected;
    } probes[] = {
        // Linear target: (128 / 255) alpha over blue; alpha blends by the same factors (a a + (1 - a)).
        {"alpha blending", 64, 64, {128, 0, 127, 191}},
        {"additive blending", 200, 40, {0, 255, 255, 255}},
        {"ground", 220, 160, {0, 0, 255, 255}},
        {"texture's white half", 32, 192, {255, 255, 255, 255}},
        {"texture's black half", 96, 192, {0, 0, 0, 255}},
        {"higher layer on top", 170, 170, {255, 255, 0, 255}},
        {"lower layer around it", 145, 145, {0, 0, 0, 255}},
        {"wide line", 200, 230, {255, 255, 255, 255}},
        {"wide line's first row", 200, 229, {255, 255, 255, 255}},
        {"wide line's last row", 200, 231, {255, 255, 255, 255}},
        {"above the wide line", 220, 227, {0, 0, 255, 255}},
        {"below the wide line", 220, 233, {0, 0, 255, 255}},
    };
    for (const Probe& p : probes)
        EXPECT_PRED2(Near, at(p.x, p.y), p.expected) << p.what << " at " << p.x << ", " << p.y << ": " << at(p.x, p.y);

    for (int y = 148; y < 156; y += 3)
        for (int x = 212; x < 220; x += 3)
        {
            const Rgba p = at(x, y);
            EXPECT_TRUE(p.r > 40 && p.r < 200 && std::abs(p.r - p.g) < 8 && std::abs(p.r - p.b) < 8)
                << "averaged checker at " << x << ", " << y << ": " << p;
        }

    // The dashes: runs of about 7.5 pixels drawn and left out along the row, a period of 15.
    std::vector<int> runs;
    bool drawn = false;
    int length = 0;
    for (int x = 132; x < 248; ++x)
    {
        const Rgba p = at(x, 100);
        const bool dark = p.r < 40 && p.g < 40 && p.b < 40;
        if (x > 132 && dark != drawn)
        {
            runs.push_back(length);
            length = 0;
        }
        drawn = dark;
        ++length;
    }
    ASSERT_GE(runs.size(), 10u) << "dashes, not a solid line";
    for (std::size_t i = 1; i < runs.size(); ++i)
        EXPECT_NEAR(runs[i], 7.5, 1.6) << "run " << i;
    EXPECT_PRED2(Near, at(140, 96), (Rgba{0, 255, 255, 255})) << "the stipple is one pixel thin";

    primitives = nullptr;
    resources.reset();
    Core::EmbeddedFiles::SetTable(previous);
}

} // namespace
