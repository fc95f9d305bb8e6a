/*
 * Checks the life of a GxWindow's swap chain and its views: creation at a provisional size, growth
 * to the client area, later resizes and release on destruction. RecordingGxWindow logs the
 * callbacks on the way, and PresentsColour sends a frame through clear, present and read-back to
 * show that the objects really work together. The window deletes itself when destroyed or when
 * creation fails, so the log and the adapter have to outlive it and its pointer must not be used
 * afterwards.
 */
#include "Core/Windows/GxWindow.h"

#include "Core/Imaging/Image.h"
#include "Core/Log.h"
#include "Core/Types/Ref.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Platform/Gpu/SwapChain.h"
#include "Platform/Windowing/Window.h"

#include "Support/GpuTestDevice.h"
#include "Support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Core::Windows;
using Core::Types::String;
using Core::Windows::Direct3D11::Adapter;
namespace Gpu = Platform::Gpu;
namespace Native = Platform::Windowing;

namespace
{

// Records what the window had when its surface was reported, and refuses it on request.
class RecordingGxWindow : public GxWindow
{
public:
    // Keeps a reference to the caller's log because the destructor still writes to it, after which
    // the window's own members are gone.
    RecordingGxWindow(Adapter* adapter, bool depth, std::vector<std::string>& log, bool accept = true)
        : GxWindow(adapter, depth), log(log), accept(accept)
    {
    }
    ~RecordingGxWindow() override { log.push_back("deleted"); }
    bool OnSurfaceCreated() override
    {
        // Records the size at the time of the call, which is still the provisional 8x8 and not yet
        // the client size.
        log.push_back("surface " + std::to_string(GetSwapChain()->GetWidth()) + "x" +
                      std::to_string(GetSwapChain()->GetHeight()) + (GetRenderTargetView() ? " with view" : ""));
        // Returning false makes Create fail and the window go away again.
        return accept;
    }
    void OnDestroy(WindowHandle& window) override
    {
        // The base class runs first, so the check below sees what it has left: any object still
        // held turns the entry into "destroy keeps objects".
        GxWindow::OnDestroy(window);
        log.push_back(GetSwapChain() || GetBackBuffer() || GetRenderTargetView() || GetDepthTexture() || GetDepthView()
                          ? "destroy keeps objects"
                          : "destroy");
    }
    std::vector<std::string>& log;
    bool accept;
};

std::unique_ptr<Adapter> MakeAdapter()
{
    auto device = TestSupport::CreateGpuTestDevice();
    return device ? std::make_unique<Adapter>(std::move(device)) : nullptr;
}

// A macro, not a function, because the skip has to leave the calling test. It expands to a
// declaration and an if statement, so it belongs at block level, and the caller's semicolon
// completes it.
#define ADAPTER_OR_SKIP(name)                                                                                          \
    auto name = MakeAdapter();                                                                                         \
    if (!name)                                                                                                         \
    GPU_TEST_SKIP_WITHOUT_CONTEXT()

// Allows a difference of 1 in each 8-bit channel: 0xFF00FE01 passes for 0xFF00FF00, while a
// channel that is off by 2 fails.
bool Near(std::uint32_t pixel, std::uint32_t expected)
{
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 1)
            return false;
    return true;
}

// Clears the window's target, presents and reads the frame back: true when every pixel has the colour and the
// frame has the window's client size.
::testing::AssertionResult PresentsColour(Adapter& adapter, GxWindow& window, float red, float green, float blue,
                                          std::uint32_t expected)
{
    // Needs a view first, since a window whose resizing has failed has none. The clear must come
    // before Present, and Present before the read, which returns null when nothing was presented.
    if (!window.GetRenderTargetView())
        return ::testing::AssertionFailure() << "no render-target view";
    const float color[4] = {red, green, blue, 1.0f};
    if (Gpu::ClearRenderTarget(*window.GetRenderTargetView(), color) != Gpu::Success)
        return ::testing::AssertionFailure() << "clear failed";
    if (window.GetSwapChain()->Present() != Gpu::Success)
        return ::testing::AssertionFailure() << "present failed";
    Core::Types::Ref<Core::Imaging::Image> image(adapter.ReadPresentedImage(*window.GetSwapChain()));
    if (!image)
        return ::testing::AssertionFailure() << "nothing read back";
    // Compares with the client area as it is now, so a chain left at an old size fails even when
    // the colour is right.
    const auto client = Native::GetClientRect(window.handle);
    if (image->GetWidth() != std::uint32_t(client.Width()) || image->GetHeight() != std::uint32_t(client.Height()))
        return ::testing::AssertionFailure() << "frame " << image->GetWidth() << "x" << image->GetHeight()
                                             << ", client " << client.Width() << "x" << client.Height();
    for (std::uint64_t i = 0; i < image->GetPixelCount(); ++i)
        if (!Near(image->GetPixels()[i], expected))
            return ::testing::AssertionFailure() << std::hex << image->GetPixels()[i] << " at " << std::dec << i;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(GxWindowTests, TheSwapChainMadeAt8x8TakesTheClientSizeAndKeepsPresentingAfterResizes)
{
    ADAPTER_OR_SKIP(adapter);
    // Runs everything with and without a depth buffer, as the depth texture has to follow the same
    // size changes.
    for (bool depth : {false, true})
    {
        SCOPED_TRACE(depth ? "with depth buffer" : "without depth buffer");
        std::vector<std::string> log;
        auto* window = new RecordingGxWindow(adapter.get(), depth, log);
        ASSERT_TRUE(window->Create(WindowHandle(), String(u"Gx"), 0, 10, 10, 120, 90));
        ASSERT_EQ(log, (std::vector<std::string>{"surface 8x8 with view"}));
        const auto client = Native::GetClientRect(window->handle);
        // Client sizes of 8 or less would not show that the chain grew after the surface callback.
        ASSERT_GT(client.Width(), 8);
        EXPECT_EQ(window->GetWidth(), client.Width());
        EXPECT_EQ(window->GetHeight(), client.Height());
        EXPECT_EQ(window->GetSwapChain()->GetWidth(), std::uint32_t(client.Width()));
        EXPECT_EQ(window->GetSwapChain()->GetHeight(), std::uint32_t(client.Height()));
        // A resize gives the chain new buffers, so the window has to pick up the current one.
        EXPECT_EQ(window->GetBackBuffer(), window->GetSwapChain()->GetBuffer());
        EXPECT_EQ(bool(window->GetDepthTexture()), depth);
        EXPECT_EQ(bool(window->GetDepthView()), depth);
        if (depth)
        {
            EXPECT_EQ(window->GetDepthTexture()->GetWidth(), std::uint32_t(client.Width()));
            EXPECT_EQ(window->GetDepthTexture()->GetHeight(), std::uint32_t(client.Height()));
        }
        EXPECT_TRUE(PresentsColour(*adapter, *window, 1.0f, 0.0f, 0.0f, 0xFFFF0000));

        // Once larger, once smaller than the window was created.
        for (int size : {200, 64})
        {
            // NoMove makes the two zeros meaningless; just the size changes. The new sizes are
            // read right after, so the resize has to be complete when this call returns.
            Native::SetWindowPos(window->handle, 0, 0, size, size, Native::PositionFlags::NoMove);
            const auto resized = Native::GetClientRect(window->handle);
            EXPECT_EQ(window->GetSwapChain()->GetWidth(), std::uint32_t(resized.Width()));
            EXPECT_EQ(window->GetSwapChain()->GetHeight(), std::uint32_t(resized.Height()));
            if (depth)
            {
                ASSERT_TRUE(window->GetDepthTexture());
                EXPECT_EQ(window->GetDepthTexture()->GetWidth(), std::uint32_t(resized.Width()));
            }
            EXPECT_TRUE(PresentsColour(*adapter, *window, 0.0f, 1.0f, 0.0f, 0xFF00FF00));
        }
        // Still true, so none of the resizes above ended in a reported failure.
        EXPECT_TRUE(adapter->IsErrorReportPending());

        // Weak pointers watch the textures without keeping them alive; shared ones would make the
        // checks after Destroy fail.
        std::weak_ptr<Gpu::Texture> backBuffer = window->GetBackBuffer();
        std::weak_ptr<Gpu::Texture> depthTexture = window->GetDepthTexture();
        EXPECT_TRUE(window->Destroy());
        EXPECT_EQ(log, (std::vector<std::string>{"surface 8x8 with view", "destroy", "deleted"}));
        EXPECT_TRUE(backBuffer.expired());
        EXPECT_TRUE(depthTexture.expired());
    }
}

TEST(GxWindowTests, CreationFailsWhenTheSurfaceIsRefusedOrThereIsNoAdapter)
{
    ADAPTER_OR_SKIP(adapter);
    std::vector<std::string> log;
    // The pointer isn't kept because a failed Create also deletes the window, as the last log
    // entry shows.
    EXPECT_FALSE((new RecordingGxWindow(adapter.get(), true, log, false))
                     ->Create(WindowHandle(), String(u"Refused"), 0, -1, -1, 100, 100));
    EXPECT_EQ(log, (std::vector<std::string>{"surface 8x8 with view", "destroy", "deleted"}));

    log.clear();
    EXPECT_FALSE(
        (new RecordingGxWindow(nullptr, false, log))->Create(WindowHandle(), String(u"None"), 0, -1, -1, 100, 100));
    EXPECT_EQ(log, (std::vector<std::string>{"destroy", "deleted"})) << "no surface without an adapter";
    EXPECT_TRUE(Native::GetTopLevelWindows().empty());
}

TEST(GxWindowTests, AResizeThatFailsIsReportedOnceAndAfterThatSwapChainsStopResizing)
{
    ADAPTER_OR_SKIP(adapter);
    std::vector<std::string> log;
    auto* window = new RecordingGxWindow(adapter.get(), true, log);
    ASSERT_TRUE(window->Create(WindowHandle(), String(u"Gx"), 0, 10, 10, 120, 90));
    // Every later width check compares with this: after the failure the chain stays at the size it
    // had here.
    const std::uint32_t oldWidth = window->GetSwapChain()->GetWidth();
    {
        TestSupport::LogRecorder errors;
        // Somebody still holds the back buffer: the resize fails, is reported, and the work goes on at the old
        // size, so the depth buffer matches the buffers the chain really has.
        std::shared_ptr<Gpu::Texture> held = window->GetBackBuffer();
        Native::SetWindowPos(window->handle, 0, 0, 160, 90, Native::PositionFlags::NoMove);
        EXPECT_EQ(errors.Messages(Core::LogError), (std::vector<std::string>{"Error 0x502 caught."}));
        EXPECT_FALSE(adapter->IsErrorReportPending());
        EXPECT_EQ(window->GetSwapChain()->GetWidth(), oldWidth);
        ASSERT_TRUE(window->GetDepthTexture());
        EXPECT_EQ(window->GetDepthTexture()->GetWidth(), oldWidth);
        EXPECT_TRUE(window->GetRenderTargetView());
        // Lets go of the buffer, so the missing resize below comes from the earlier failure and
        // not from a texture still in use.
        held.reset();

        // From now on no resize happens and the window keeps no render-target view.
        Native::SetWindowPos(window->handle, 0, 0, 200, 150, Native::PositionFlags::NoMove);
        EXPECT_EQ(window->GetSwapChain()->GetWidth(), oldWidth);
        EXPECT_FALSE(window->GetRenderTargetView());
        EXPECT_FALSE(window->GetBackBuffer());
        // Asking directly is turned down as well, and the count below shows that no second line is
        // logged.
        EXPECT_FALSE(window->ResizeSwapChain());
        EXPECT_EQ(errors.Messages(Core::LogError).size(), 1u);
    }
    EXPECT_TRUE(window->Destroy());
}
