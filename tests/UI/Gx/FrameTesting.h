#pragma once

// Frames of the test venue drawn on llvmpipe and read back: a renderer, the shared resources, a viewport renderer
// on the venue's project and a 320 x 240 output. Pictures are kept as PNGs in the folder SHOWDECK_KEEP_PICTURES
// names, when it is set.

#include "Core/Imaging/Image.h"
#include "UI/Gx/CommandBuffer.h"
#include "UI/Gx/ProjectRenderer.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"

#include "RendererTest.h"
#include "TestVenue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace FrameTesting
{

using namespace UI::Gx;

struct Pixel
{
    int r, g, b, a;
};

inline std::ostream& operator<<(std::ostream& stream, const Pixel& p)
{
    return stream << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

inline ::testing::AssertionResult Near(const Pixel& p, int r, int g, int b, int tolerance)
{
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << p << " for (" << r << ", " << g << ", " << b << ") +- " << tolerance;
}

// Pixels of a BGRA8 sRGB texture as red, green, blue, alpha, rows from the top.
class Picture
{
public:
    Picture() = default;
    Picture(int width, int height) : width(width), height(height), bytes(std::size_t(width) * height * 4) {}

    bool Read(Renderer& renderer, Texture* texture)
    {
        return texture && renderer.ReadTexture(texture, bytes.data(), 0, 0, width, height);
    }
    Pixel At(int x, int y) const
    {
        const std::uint8_t* p = bytes.data() + 4 * (std::size_t(y) * width + x);
        return Pixel{p[2], p[1], p[0], p[3]};
    }
    // Pixels within the tolerance of the colour.
    int Count(int r, int g, int b, int tolerance) const
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += bool(Near(At(x, y), r, g, b, tolerance));
        return n;
    }
    void Keep(const std::string& name) const
    {
        const char* folder = std::getenv("SHOWDECK_KEEP_PICTURES");
        if (!folder)
            return;
        Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(width, height, true));
        for (int i = 0; i < width * height; ++i)
        {
            const std::uint8_t* p = bytes.data() + 4 * i;
            image->GetPixels()[i] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        }
        EXPECT_TRUE(image->Save(Core::Types::String::FromUtf8(std::string(folder) + "/" + name + ".png")));
    }

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

// A colour texture for a frame's output.
inline Texture* MakeOutput(Renderer& renderer, int width, int height, TextureFormat format = TextureFormat::Bgra8Srgb)
{
    TextureDescription description;
    description.format = format;
    description.flags = TextureShaderReadable | TextureTarget;
    description.width = std::uint32_t(width);
    description.height = std::uint32_t(height);
    description.debugName = "Test Output";
    return renderer.CreateTexture(description, nullptr);
}

// The venue's view camera, by hand: eye, target, a 45 degree field of view.
inline CameraView Camera(const Core::Types::Composite::Vector3f& eye, const Core::Types::Composite::Vector3f& target)
{
    CameraView camera;
    camera.eye = eye;
    camera.target = target;
    camera.up = {0, 1, 0};
    camera.verticalFieldOfView = 45.0f;
    camera.farDistance = 100.0f;
    return camera;
}

// A context of the view kind, model space and faces, 320 x 240 at the pixel scale.
inline RenderingContext Context(std::int32_t kind, std::int32_t space, bool solid, float pixelScale = 1.0f,
                                int width = 320, int height = 240)
{
    RenderingContext context(0, 0, width, height, pixelScale, 1.0f);
    context.viewDirectionKind = kind;
    context.modelSpace = space;
    context.solidFaces = solid ? 1 : 0;
    return context;
}

// A test on llvmpipe with a renderer, the shared resources and the venue; ReleaseVenue gives back what a test made
// of the venue's GPU side before the venue goes.
class VenueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!TestSupport::GetGpuTestDevice())
            GPU_TEST_SKIP_WITHOUT_CONTEXT();
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        renderer = TestSupport::CreateTestRenderer();
        ASSERT_TRUE(renderer);
        resources = RenderResources::Create(renderer.get());
        ASSERT_TRUE(resources);
        venue = std::make_unique<TestVenue::Venue>();
    }
    void TearDown() override
    {
        if (!resources)
            return;
        RenderLock lock(*resources);
        ReleaseVenue();
        venue.reset();
    }
    virtual void ReleaseVenue() {}

    std::unique_ptr<D3D11Renderer> renderer;
    std::unique_ptr<RenderResources> resources;
    std::unique_ptr<TestVenue::Venue> venue;
};

} // namespace FrameTesting
