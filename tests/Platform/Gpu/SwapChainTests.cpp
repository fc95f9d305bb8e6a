/*
 * Clears a swap chain's buffer, presents it and reads the presented pixels back, so that colour
 * encoding, row order, resizing and the choice of presenter show up in pixel values. Most tests go
 * through Clear, Present and ReadPresented in that order, with Near allowing for rounding. Clear
 * drops its view before it returns, which matters because a view still alive makes Resize fail.
 * The window test swaps a process-wide presenter factory and follows its work through the
 * lastWindowPresenter global.
 */
#include "Platform/Gpu/SwapChain.h"

#include "Support/GpuTestDevice.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace Platform::Gpu;

namespace
{

std::uint8_t Channel(std::uint32_t pixel, int shift)
{
    // The narrowing cast drops the higher bytes: 0xFFFFBC00 shifted by 8 leaves 0xBC.
    return std::uint8_t(pixel >> shift);
}

// The pixel (0xAARRGGBB in blue, green, red, alpha memory order) is the 8-bit colour within 1 per channel.
::testing::AssertionResult Near(std::uint32_t pixel, std::uint32_t expected)
{
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int(Channel(pixel, shift)) - int(Channel(expected, shift))) > 1)
            return ::testing::AssertionFailure() << std::hex << pixel << " instead of " << expected;
    return ::testing::AssertionSuccess();
}

// Colours are linear, and an sRGB buffer encodes them when cleared. The view lives only inside
// this function, so the buffer is free for a Resize afterwards. A failed ASSERT here leaves this
// helper but not the calling test, which carries on with its next statement.
void Clear(SwapChain& chain, float red, float green, float blue)
{
    auto view = RenderTargetView::Create(chain.GetBuffer());
    ASSERT_TRUE(view);
    const float color[4] = {red, green, blue, 1.0f};
    ASSERT_EQ(ClearRenderTarget(*view, color), Success);
}

} // namespace

TEST(GpuSwapChainTests, PresentedFrameReadsBackTheClearedColour)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    // Starts as a non-success value, so the check below proves that creation wrote to it.
    ErrorCode error = 1;
    auto chain = SwapChain::CreateOffscreen(*device, 8, 8, TextureFormat::Bgra8Srgb, &error);
    ASSERT_TRUE(chain);
    EXPECT_EQ(error, Success);
    std::vector<std::uint32_t> pixels;
    // Both start at 1, so the zero width expected below must have been written by the failing
    // read.
    std::uint32_t width = 1, height = 1;
    EXPECT_EQ(chain->ReadPresented(pixels, width, height), ErrorCode(GL_INVALID_OPERATION)) << "nothing presented";
    EXPECT_EQ(width, 0u);

    Clear(*chain, 1.0f, 0.5f, 0.0f); // sRGB-encoded green 188
    ASSERT_EQ(chain->Present(), Success);
    ASSERT_EQ(chain->ReadPresented(pixels, width, height), Success);
    ASSERT_EQ(width, 8u);
    ASSERT_EQ(height, 8u);
    // 8 x 8 pixels without row padding.
    ASSERT_EQ(pixels.size(), 64u);
    for (std::uint32_t pixel : pixels)
        ASSERT_TRUE(Near(pixel, 0xFFFFBC00));
}

TEST(GpuSwapChainTests, PresentFlipsIntoTheSurfaceAndReadBackPutsTheTopRowFirst)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    auto chain = SwapChain::CreateOffscreen(*device, 6, 4, TextureFormat::Bgra8Srgb);
    ASSERT_TRUE(chain);
    // The whole buffer turns blue first, and the scissored clear then paints one corner red. The
    // corner is off centre on both axes, so a flip or a mirror image would move it: without the
    // right row order the red would show up in rows 2 and 3.
    Clear(*chain, 0.0f, 0.0f, 1.0f);
    {
        // Scissor boxes count rows from the top: rows 0 and 1, columns 0 to 2 become red.
        ContextLock lock(*device);
        GLuint framebuffer = 0;
        glCreateFramebuffers(1, &framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, chain->GetBuffer()->GetName(), 0);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 3, 2);
        // Channels of 0 and 1 are the same in linear and sRGB encoding, so the expected values
        // hold whether or not this raw clear encodes.
        const float red[4] = {1, 0, 0, 1};
        glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, red);
        // The scissor test is context state and would clip later clears and draws if it stayed on.
        glDisable(GL_SCISSOR_TEST);
        glDeleteFramebuffers(1, &framebuffer);
        ASSERT_EQ(device->TakeError(), Success);
    }
    // Read before presenting, so the buffer's own row order is checked apart from what Present and
    // ReadPresented do to it.
    std::vector<std::uint32_t> back(24);
    ASSERT_EQ(ReadTexture(*chain->GetBuffer(), 0, 0, 6, 4, back.data()), Success);
    ASSERT_EQ(chain->Present(), Success);
    std::vector<std::uint32_t> presented;
    std::uint32_t width = 0, height = 0;
    ASSERT_EQ(chain->ReadPresented(presented, width, height), Success);
    ASSERT_EQ(presented.size(), 24u);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 6; ++x)
        {
            const std::uint32_t expected = x < 3 && y < 2 ? 0xFFFF0000 : 0xFF0000FF;
            EXPECT_TRUE(Near(back[y * 6 + x], expected)) << "back buffer " << x << "," << y;
            EXPECT_TRUE(Near(presented[y * 6 + x], expected)) << "presented " << x << "," << y;
        }
}

TEST(GpuSwapChainTests, ResizeNeedsTheBufferReleasedAndThenPresentsAtTheNewSize)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    auto chain = SwapChain::CreateOffscreen(*device, 8, 8, TextureFormat::Bgra8Srgb);
    ASSERT_TRUE(chain);
    auto view = RenderTargetView::Create(chain->GetBuffer());
    ASSERT_TRUE(view);
    EXPECT_EQ(chain->Resize(16, 4), ErrorCode(GL_INVALID_OPERATION)) << "a view still holds the buffer";
    EXPECT_EQ(chain->GetWidth(), 8u);
    // Releasing the view removes the reason for the first refusal, so the next two failures come
    // from the zero sizes alone.
    view.reset();
    EXPECT_EQ(chain->Resize(0, 4), ErrorCode(GL_INVALID_VALUE));
    EXPECT_EQ(chain->Resize(16, 0), ErrorCode(GL_INVALID_VALUE));
    // A refused resize leaves the chain at its old size.
    EXPECT_EQ(chain->GetWidth(), 8u);
    EXPECT_EQ(chain->GetHeight(), 8u);

    struct Step
    {
        std::uint32_t width, height;
        float red;
        std::uint32_t expected;
    };
    // The first step widens and flattens the chain, the second narrows and heightens it, and the
    // third repeats the size 3 x 9, which must succeed as well. Red, black, red makes a frame left
    // over from the step before visible.
    for (const Step& step : {Step{16, 4, 1.0f, 0xFFFF0000}, Step{3, 9, 0.0f, 0xFF000000}, Step{3, 9, 1.0f, 0xFFFF0000}})
    {
        ASSERT_EQ(chain->Resize(step.width, step.height), Success);
        EXPECT_EQ(chain->GetWidth(), step.width);
        EXPECT_EQ(chain->GetBuffer()->GetWidth(), step.width);
        EXPECT_EQ(chain->GetBuffer()->GetHeight(), step.height);
        // The view made in here is gone again before the next pass calls Resize.
        Clear(*chain, step.red, 0.0f, 0.0f);
        ASSERT_EQ(chain->Present(), Success);
        std::vector<std::uint32_t> pixels;
        std::uint32_t width = 0, height = 0;
        ASSERT_EQ(chain->ReadPresented(pixels, width, height), Success);
        EXPECT_EQ(width, step.width);
        EXPECT_EQ(height, step.height);
        ASSERT_EQ(pixels.size(), std::size_t(step.width) * step.height);
        for (std::uint32_t pixel : pixels)
            ASSERT_TRUE(Near(pixel, step.expected));
    }
}

TEST(GpuSwapChainTests, CreationFailsForDepthFormatsAndEmptySizes)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    // One variable serves all three calls. It starts as Success and the expected codes alternate,
    // so a call that failed without writing its code would leave the wrong value behind.
    ErrorCode error = Success;
    EXPECT_FALSE(SwapChain::CreateOffscreen(*device, 8, 8, TextureFormat::Depth32F, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_OPERATION));
    EXPECT_FALSE(SwapChain::CreateOffscreen(*device, 0, 8, TextureFormat::Bgra8Srgb, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_VALUE));
    EXPECT_FALSE(SwapChain::Create(*device, 8, 8, TextureFormat::Bgra8Srgb, nullptr, &error));
    EXPECT_EQ(error, ErrorCode(GL_INVALID_OPERATION));
}

namespace
{

// Presents offscreen and remembers for which window it was made and how often it presented.
class WindowPresenter : public OffscreenPresenter
{
public:
    explicit WindowPresenter(Platform::Windowing::WindowHandle window) : window(window) {}
    ErrorCode Present(Device& device, std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height) override
    {
        // Counted before the base class presents, so a failing present counts too.
        ++presents;
        return OffscreenPresenter::Present(device, framebuffer, width, height);
    }
    Platform::Windowing::WindowHandle window;
    int presents = 0;
};

// Does not own the presenter: the unique_ptr handed out by MakeWindowPresenter does. The pointer
// may be followed only while that owner lives, and the test sets it to null before it looks for a
// new presenter.
WindowPresenter* lastWindowPresenter = nullptr;

std::unique_ptr<Presenter> MakeWindowPresenter(Device&, Platform::Windowing::WindowHandle window)
{
    // Returns before lastWindowPresenter is touched, so a refusal leaves the pointer as the test
    // set it.
    if (window == 99)
        return nullptr; // a window the backend cannot present into
    auto presenter = std::make_unique<WindowPresenter>(window);
    // The address is taken while the local unique_ptr still holds the object; the return then
    // moves ownership to the caller.
    lastWindowPresenter = presenter.get();
    return presenter;
}

} // namespace

TEST(GpuSwapChainTests, WindowSwapChainsPresentThroughTheInstalledFactoryOrElseOffscreen)
{
    GPU_TEST_DEVICE_OR_SKIP(device);
    SetWindowPresenterFactory(&MakeWindowPresenter);
    lastWindowPresenter = nullptr;
    auto chain = SwapChain::CreateForWindow(*device, 42, 4, 4, TextureFormat::Bgra8Srgb);
    ASSERT_TRUE(chain);
    ASSERT_NE(lastWindowPresenter, nullptr);
    EXPECT_EQ(lastWindowPresenter->window, 42u);
    Clear(*chain, 0.0f, 1.0f, 0.0f);
    ASSERT_EQ(chain->Present(), Success);
    EXPECT_EQ(lastWindowPresenter->presents, 1);

    // Cleared so that a presenter made for either of the next two chains would show.
    lastWindowPresenter = nullptr;
    auto fallback = SwapChain::CreateForWindow(*device, 99, 4, 4, TextureFormat::Bgra8Srgb);
    // The factory would accept window 43, so it has to be removed first for the next chain to test
    // the case without a factory.
    SetWindowPresenterFactory(nullptr);
    auto unhooked = SwapChain::CreateForWindow(*device, 43, 4, 4, TextureFormat::Bgra8Srgb);
    // Still null: the factory refused window 99 and was not asked about window 43.
    EXPECT_EQ(lastWindowPresenter, nullptr);
    for (SwapChain* offscreen : {fallback.get(), unhooked.get()})
    {
        ASSERT_NE(offscreen, nullptr);
        Clear(*offscreen, 1.0f, 0.0f, 0.0f);
        ASSERT_EQ(offscreen->Present(), Success);
        std::vector<std::uint32_t> pixels;
        std::uint32_t width = 0, height = 0;
        ASSERT_EQ(offscreen->ReadPresented(pixels, width, height), Success);
        ASSERT_EQ(pixels.size(), 16u);
        // Index 5 is column 1 of row 1 in a frame four pixels wide.
        EXPECT_TRUE(Near(pixels[5], 0xFFFF0000));
    }
}
