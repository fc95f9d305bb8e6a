#pragma once

// Primitive buffers drawn into a picture on the GPU and read back for probing: the picture's pixels as bytes red,
// green, blue, alpha, rows from the top; kept as a PNG in the folder SHOWDECK_KEEP_PICTURES names, when it is set.

#include "Core/Imaging/Image.h"
#include "UI/Gx/PrimitiveRenderer.h"
#include "UI/Gx/RenderCommandEncoder.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/Renderer.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace TestSupport
{

struct Rgba
{
    int r, g, b, a;
};

inline std::ostream& operator<<(std::ostream& stream, const Rgba& p)
{
    return stream << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

class PrimitivePicture
{
public:
    // With depth, the target has a depth buffer cleared to 1 (the far end) as a view's has.
    PrimitivePicture(int width, int height, bool depth = false)
        : width(width), height(height), depth(depth), pixels(std::size_t(width) * height * 4)
    {
    }

    // Draws the buffers in order onto a target cleared to opaque black (identity view and projection) and reads the
    // picture back; false when the target could not be made or read.
    bool Draw(UI::Gx::Renderer& renderer, UI::Gx::RenderResources& resources, UI::Gx::PrimitiveRenderer& primitives,
              std::initializer_list<UI::Support::PrimitiveBuffer*> buffers)
    {
        using namespace UI::Gx;
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        TextureDescription description;
        description.format = TextureFormat::Rgba8;
        description.flags = TextureShaderReadable | TextureTarget;
        description.width = width;
        description.height = height;
        Texture* target = renderer.CreateTexture(description, nullptr);
        if (target == nullptr)
            return false;
        Texture* depthTarget = nullptr;
        if (depth)
        {
            TextureDescription depthDescription = description;
            depthDescription.format = TextureFormat::Depth32F;
            depthDescription.flags = TextureTarget;
            depthTarget = renderer.CreateTexture(depthDescription, nullptr);
            if (depthTarget == nullptr)
            {
                renderer.ReleaseTexture(target);
                return false;
            }
        }
        {
            RenderLock lock(resources);
            CommandBuffer* commands = renderer.AcquireCommandBuffer();
            {
                OutputDescription output;
                output.colors[0].texture = target;
                output.depth.texture = depthTarget;
                RenderCommandEncoder encoder(commands, output);
                encoder.SetViewport(0, 0, width, height);
                encoder.SetViewProjection(identity, identity);
                for (UI::Support::PrimitiveBuffer* buffer : buffers)
                    primitives.Draw(encoder, *buffer);
            }
            commands->Commit();
        }
        const bool read = renderer.ReadTexture(target, pixels.data(), 0, 0, width, height);
        renderer.ReleaseTexture(target);
        if (depthTarget != nullptr)
            renderer.ReleaseTexture(depthTarget);
        return read;
    }

    Rgba At(int x, int y) const
    {
        const std::uint8_t* p = pixels.data() + 4 * (std::size_t(y) * width + x);
        return Rgba{p[0], p[1], p[2], p[3]};
    }

    // Saves the picture as <name>.png in the folder SHOWDECK_KEEP_PICTURES names; nothing when it is not set.
    void Keep(const std::string& name) const
    {
        const char* folder = std::getenv("SHOWDECK_KEEP_PICTURES");
        if (folder == nullptr)
            return;
        Core::Types::Ref<Core::Imaging::Image> picture(Core::Imaging::Image::Create(width, height, true));
        for (int i = 0; i < width * height; ++i)
        {
            const std::uint8_t* p = pixels.data() + 4 * i;
            picture->GetPixels()[i] =
                std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        }
        EXPECT_TRUE(picture->Save(Core::Types::String::FromUtf8(std::string(folder) + "/" + name + ".png")));
    }

private:
    int width;
    int height;
    bool depth;
    std::vector<std::uint8_t> pixels;
};

} // namespace TestSupport
