/*
 * Runs the graphics classes on a null device and checks that they keep their sizes, counts and
 * argument checks although no OpenGL object stands behind them. The first test takes a buffer, a
 * texture, a sampler, a shader and a swap chain through creation and use; the second covers work
 * handed to the device's lock.
 */
#include "Platform/Gpu/Buffer.h"
#include "Platform/Gpu/Device.h"
#include "Platform/Gpu/Sampler.h"
#include "Platform/Gpu/Shader.h"
#include "Platform/Gpu/SwapChain.h"
#include "Platform/Gpu/Texture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Platform::Gpu;

// Everything can be made on a device without a context, and nothing reaches OpenGL: the objects have no names,
// writes and presents do nothing and succeed, reads give zeros.
TEST(NullDeviceTests, ObjectsAreRecordsWithoutNames)
{
    auto device = Device::CreateNull();
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->IsNull());
    EXPECT_FALSE(device->IsCurrent());
    EXPECT_EQ(device->GetCapabilities().uniformBufferOffsetAlignment, 256u);
    EXPECT_EQ(device->GetCapabilities().timestampBits, 0u) << "it keeps no timestamps";

    auto buffer = Buffer::Create(*device, 64, BufferUsage::Dynamic, nullptr);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetName(), 0u);
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(buffer->Write(0, 4, bytes), Success);
    // Bytes 62 to 65 would be written, but the last one is 63. The literal 0x0501 is
    // GL_INVALID_VALUE.
    EXPECT_EQ(buffer->Write(62, 4, bytes), ErrorCode(0x0501)) << "a range past the end is refused all the same";

    TextureDescription description;
    description.kind = TextureKind::Array2D;
    description.width = description.height = 8;
    description.layers = 3;
    description.layerViews = true;
    // Asking for 0 levels gives the full chain: 8, 4, 2 and 1 texels wide, which is the 4 expected
    // below.
    description.levels = 0;
    description.mipGeneration = true;
    auto texture = Texture::Create(*device, description, nullptr);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetName(), 0u);
    EXPECT_EQ(texture->GetLevels(), 4u);
    EXPECT_EQ(texture->GetLayerViewCount(), 3u);
    EXPECT_EQ(GenerateMipmaps(*texture), Success);
    // The values start with all bits set, so the zeros must come from the read.
    std::vector<std::uint32_t> read(4, 0xFFFFFFFFu);
    EXPECT_EQ(ReadTexture(*texture, 0, 0, 2, 2, read.data()), Success);
    EXPECT_EQ(read, std::vector<std::uint32_t>(4, 0u));
    // Only the width changes; the same description was accepted above.
    description.width = 0;
    EXPECT_FALSE(Texture::Create(*device, description, nullptr)) << "descriptions are checked as ever";

    EXPECT_TRUE(Sampler::Create(*device, {}));
    // The text is no valid GLSL, yet a shader object comes back, since nothing compiles it here.
    auto shader = Shader::Create(*device, ShaderStage::Fragment, "not compiled");
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->GetName(), 0u);

    auto chain = SwapChain::CreateOffscreen(*device, 16, 8, TextureFormat::Bgra8Srgb);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->Present(), Success);
    EXPECT_EQ(chain->Resize(32, 8), Success);
    EXPECT_EQ(chain->GetBuffer()->GetWidth(), 32u);
    std::vector<std::uint32_t> pixels;
    std::uint32_t width = 0, height = 0;
    // Present succeeded above but kept no picture, so there is nothing to read back.
    EXPECT_NE(chain->ReadPresented(pixels, width, height), Success) << "nothing was presented";
    EXPECT_EQ(device->TakeError(), Success);
    EXPECT_EQ(device->GetResetStatus(), Success);
}

// Work for the lock's holder runs as soon as the lock is there: a null device has no context to wait for.
TEST(NullDeviceTests, WorkForTheLockRunsWhenTheLockIsThere)
{
    auto device = Device::CreateNull();
    int ran = 0;
    device->RunWhenCurrent([&ran] { ++ran; });
    EXPECT_EQ(ran, 1) << "nobody held the lock";
    device->Lock();
    device->RunWhenCurrent([&ran] { ++ran; });
    // The count is checked before the unlock: the work ran inside the call and did not wait for
    // the lock to be released.
    EXPECT_EQ(ran, 2) << "this thread holds it";
    device->Unlock();
    EXPECT_EQ(device->GetPendingWorkCount(), 0u);
}
