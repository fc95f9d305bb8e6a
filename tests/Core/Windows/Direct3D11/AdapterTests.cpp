/*
 * Checks the Adapter wrapper around a GPU device: how it describes the device, how it reports
 * failures and how it reads pixels back into images. The tests make a fresh adapter and skip when
 * no device can be created. An adapter logs one failure in its life, and IsErrorReportPending
 * tells whether that report is still unused, so the order of failing calls within a test matters.
 * The image test draws a box placed off centre, so that flipped rows or swapped colours would
 * show.
 */
#include "Core/Windows/Direct3D11/Adapter.h"

#include "Core/Imaging/Image.h"
#include "Core/Log.h"
#include "Core/Types/Ref.h"
#include "Platform/Gpu/SwapChain.h"

#include "Support/GpuTestDevice.h"
#include "Support/LogRecorder.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

using Core::Windows::Direct3D11::Adapter;
using namespace Platform::Gpu;
using TestSupport::LogRecorder;

namespace
{

// Returns null when there is no device, which the callers turn into a skipped test.
std::unique_ptr<Adapter> MakeAdapter()
{
    auto device = TestSupport::CreateGpuTestDevice();
    return device ? std::make_unique<Adapter>(std::move(device)) : nullptr;
}

// Compares the four 8-bit channels one by one and lets each differ by 1 for rounding. 0xFFFEFF00
// passes for 0xFFFFFF00, though the packed numbers are 65536 apart.
bool Near(std::uint32_t pixel, std::uint32_t expected)
{
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 1)
            return false;
    return true;
}

} // namespace

TEST(GpuAdapterTests, LlvmpipeIsDescribedWithoutDriverData)
{
    auto adapter = MakeAdapter();
    if (!adapter)
        GPU_TEST_SKIP_WITHOUT_CONTEXT();
    const Core::Windows::GxAdapter::Info info = adapter->GetInfo();
    const std::string description = info.description.ToUtf8String();
    EXPECT_NE(description.find("llvmpipe"), std::string::npos) << description;
    EXPECT_EQ(description, adapter->GetDevice().GetRenderer());
    // A software rasteriser has no PCI device: no driver version, no date, flag false.
    EXPECT_FALSE(info.driverData);
    EXPECT_TRUE(info.driverVersion.IsEmpty());
    EXPECT_EQ(info.driverDate, Core::SystemTime{});
    // Reading the description counts as no failure, so the one report is still to come.
    EXPECT_TRUE(adapter->IsErrorReportPending());
}

TEST(GpuAdapterTests, OnlyTheFirstFailureIsLoggedAndEveryCodeComesBackUnchanged)
{
    auto adapter = MakeAdapter();
    if (!adapter)
        GPU_TEST_SKIP_WITHOUT_CONTEXT();
    LogRecorder log;
    Device& device = adapter->GetDevice();
    EXPECT_EQ(adapter->HandleError(Success), Success);
    EXPECT_TRUE(adapter->IsErrorReportPending()) << "success is no failure";

    // Two real failures of the device: a read outside a texture and an invalid call raised by OpenGL itself.
    auto texture = Texture::Create2D(device, TextureFormat::Bgra8Srgb, 2, 2);
    ASSERT_TRUE(texture);
    std::uint32_t pixel = 0;
    // Valid columns of the 2 x 2 texture are 0 and 1, so a read at column 2 starts just outside.
    const ErrorCode outside = ReadTexture(*texture, 2, 0, 1, 1, &pixel);
    ErrorCode raised = Success;
    {
        TestSupport::ExpectGlErrors invalidOnPurpose;
        // Held across the bind and TakeError so that the error is collected while the context is
        // still locked; the block then releases it before HandleError runs.
        ContextLock lock(device);
        // Desktop OpenGL accepts only names that came from glGenFramebuffers or
        // glCreateFramebuffers.
        glBindFramebuffer(GL_FRAMEBUFFER, 12345); // never made
        raised = device.TakeError();
    }
    ASSERT_EQ(outside, ErrorCode(GL_INVALID_VALUE));
    ASSERT_EQ(raised, ErrorCode(GL_INVALID_OPERATION));
    EXPECT_EQ(adapter->HandleError(outside), outside);
    EXPECT_FALSE(adapter->IsErrorReportPending());
    EXPECT_EQ(adapter->HandleError(raised), raised);
    // A code that no call here raised: it passes through HandleError unchanged as well.
    EXPECT_EQ(adapter->HandleError(0x887A0005), 0x887A0005u);

    const auto lines = log.Lines();
    // Three failures were handled, but the line names 0x501, GL_INVALID_VALUE, the first of them.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Core::LogError);
    EXPECT_EQ(lines[0].source, "Core::Windows::Direct3D11::Adapter::HandleError");
    EXPECT_EQ(lines[0].message, "Error 0x501 caught.");
}

TEST(GpuAdapterTests, ReadBackImagesKeepTheTopRowFirstAndColoursInImageOrder)
{
    auto adapter = MakeAdapter();
    if (!adapter)
        GPU_TEST_SKIP_WITHOUT_CONTEXT();
    Device& device = adapter->GetDevice();
    auto chain = SwapChain::CreateOffscreen(device, 16, 12, TextureFormat::Bgra8Srgb);
    ASSERT_TRUE(chain);
    EXPECT_EQ(adapter->ReadPresentedImage(*chain), nullptr) << "nothing presented yet";
    EXPECT_FALSE(adapter->IsErrorReportPending()) << "the failed read is reported";
    {
        auto view = RenderTargetView::Create(chain->GetBuffer());
        ASSERT_TRUE(view);
        const float blue[4] = {0, 0, 1, 1};
        ASSERT_EQ(ClearRenderTarget(*view, blue), Success);
        // A yellow box of 6 x 4 pixels whose top left corner is column 2, row 1.
        ContextLock lock(device);
        glEnable(GL_SCISSOR_TEST);
        // Covers columns 2 to 7 and rows 1 to 4. The rows are not mirrored on the way to the
        // image: framebuffer row 1 is expected back as image row 1.
        glScissor(2, 1, 6, 4);
        const float yellow[4] = {1, 1, 0, 1};
        glClearNamedFramebufferfv(view->GetFramebuffer(), GL_COLOR, 0, yellow);
        // The scissor test is context state and would go on limiting later clears.
        glDisable(GL_SCISSOR_TEST);
        ASSERT_EQ(device.TakeError(), Success);
    }
    ASSERT_EQ(chain->Present(), Success);

    // Two ways to the same pixels: the frame as presented, and the chain's buffer texture read
    // directly.
    Core::Types::Ref<Core::Imaging::Image> presented(adapter->ReadPresentedImage(*chain));
    Core::Types::Ref<Core::Imaging::Image> back(adapter->ReadTextureImage(*chain->GetBuffer()));
    ASSERT_TRUE(presented);
    ASSERT_TRUE(back);
    for (Core::Imaging::Image* image : {presented.Get(), back.Get()})
    {
        ASSERT_EQ(image->GetWidth(), 16u);
        ASSERT_EQ(image->GetHeight(), 12u);
        for (std::uint32_t y = 0; y < 12; ++y)
            for (std::uint32_t x = 0; x < 16; ++x)
            {
                const bool inBox = x >= 2 && x < 8 && y >= 1 && y < 5;
                // Pixels are 0xAARRGGBB. With red and blue swapped the box would read 0xFF00FFFF,
                // and in an upside-down image it would cover rows 7 to 10 instead of 1 to 4.
                const std::uint32_t expected = inBox ? 0xFFFFFF00 : 0xFF0000FF;
                ASSERT_TRUE(Near(image->GetPixels()[y * 16 + x], expected))
                    << std::hex << image->GetPixels()[y * 16 + x] << " at " << std::dec << x << "," << y;
            }
    }
    // Written to the build folder for a look.
    EXPECT_TRUE(presented->Save(Core::Types::String(u"gpu-scissored-clear.png")));
}
