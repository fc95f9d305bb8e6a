#include "Platform/Gpu/X11Presenter.h"

#include "Platform/Gpu/Device.h"
#include "Platform/Gpu/SwapChain.h"
#include "Platform/Gpu/Texture.h"
#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/X11.h"

#include "Support/GpuTestDevice.h"
#include "Support/Xvfb.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>

// After gtest and epoxy, whose names Xlib's macros would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Success // Xlib's; the GPU layer's is meant below

#include <cstdint>
#include <memory>

namespace Gpu = Platform::Gpu;
namespace W = Platform::Windowing;

namespace
{

constexpr int Limit = 10000;

std::intptr_t PlainProcedure(W::WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return W::DefWindowProc(window, message, wParam, lParam);
}

// 0xRRGGBB of one pixel of an X window; 0xFF000000 when it cannot be read.
std::uint32_t PixelOf(Display* display, unsigned long window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFF000000u;
    const auto pixel = std::uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// A private X server with the backend started on it, a device on its display, and the tests' window class.
class GpuX11PresenterTests : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!Support::Xvfb::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        server = std::make_unique<Support::Xvfb>();
        ASSERT_FALSE(server->Display().empty());
        ASSERT_TRUE(W::X11::Start(server->Display()));
        started = true;
        device = TestSupport::CreateGpuTestDevice();
        ASSERT_TRUE(device);
        static const bool registered = W::RegisterClass(W::WindowClass{"X11PresenterTest", PlainProcedure});
        ASSERT_TRUE(registered);
    }
    void TearDown() override
    {
        device.reset();
        if (started)
            W::X11::Stop();
        server.reset();
    }

    // A popup of the tests' class, hidden.
    static W::WindowHandle MakeWindow(const char* title, int width, int height)
    {
        return W::CreateWindow(0, "X11PresenterTest", title, W::Styles::Popup, 30, 40, width, height, W::NoWindow, 0,
                               nullptr);
    }

    std::unique_ptr<Support::Xvfb> server;
    bool started = false;
    std::unique_ptr<Gpu::Device> device;
};

} // namespace

TEST_F(GpuX11PresenterTests,
       AFrameOfAnotherSizeIsStretchedOverTheWholeSurfaceAndPresentingBeforeTheSurfaceKeepsTheFrame)
{
    {
        // Hidden at first: the backend has no X window for it yet.
        W::WindowHandle window = MakeWindow("Stretched", 200, 120);
        ASSERT_NE(window, W::NoWindow);
        auto chain = Gpu::SwapChain::CreateForWindow(*device, window, 50, 30, Gpu::TextureFormat::Bgra8Srgb);
        ASSERT_TRUE(chain);
        {
            // The top third red, the rest blue.
            auto view = Gpu::RenderTargetView::Create(chain->GetBuffer());
            ASSERT_TRUE(view);
            const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
            ASSERT_EQ(Gpu::ClearRenderTarget(*view, blue), Gpu::Success);
            Gpu::ContextLock lock(*device);
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 50, 10);
            glClearNamedFramebufferfv(view->GetFramebuffer(), GL_COLOR, 0, red);
            glDisable(GL_SCISSOR_TEST);
            ASSERT_EQ(device->TakeError(), Gpu::Success);
        }
        ASSERT_EQ(chain->Present(), Gpu::Success);
        EXPECT_EQ(W::X11::GetSurfaceWindow(window), 0u);
        std::vector<std::uint32_t> pixels;
        std::uint32_t width = 0, height = 0;
        ASSERT_EQ(chain->ReadPresented(pixels, width, height), Gpu::Success) << "the frame is kept meanwhile";
        EXPECT_EQ(width, 50u);
        EXPECT_EQ(height, 30u);
        EXPECT_EQ(pixels.front(), 0xFFFF0000u);
        EXPECT_EQ(pixels.back(), 0xFF0000FFu);

        W::ShowWindow(window, W::ShowCommands::ShowNoActivate);
        ASSERT_TRUE(W::X11::Synchronise(Limit));
        const unsigned long surface = W::X11::GetSurfaceWindow(window);
        ASSERT_NE(surface, 0u);
        ASSERT_EQ(chain->Present(), Gpu::Success);
        ASSERT_TRUE(W::X11::Synchronise(Limit));

        // The 50 x 30 frame covers the whole client area: its top third is red, the rest blue, corners included.
        Display* display = XOpenDisplay(server->Display().c_str());
        ASSERT_NE(display, nullptr);
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(display, surface, &attributes));
        const auto client = W::GetClientRect(window);
        EXPECT_EQ(attributes.width, client.Width());
        EXPECT_EQ(attributes.height, client.Height());
        const int w = attributes.width, h = attributes.height;
        EXPECT_EQ(PixelOf(display, surface, 0, 0), 0xFF0000u);
        EXPECT_EQ(PixelOf(display, surface, w - 1, h / 3 - 8), 0xFF0000u);
        EXPECT_EQ(PixelOf(display, surface, 0, h / 3 + 8), 0x0000FFu);
        EXPECT_EQ(PixelOf(display, surface, w - 1, h - 1), 0x0000FFu);
        XCloseDisplay(display);

        chain.reset();
        W::DestroyWindow(window);
    }
}

// The drawing code leaves its own framebuffer bound for drawing from one frame to the next (the renderer binds one
// when it is made). The frame still reaches the window, into a surface made while that binding stands, and the
// binding is the drawing code's again afterwards.
TEST_F(GpuX11PresenterTests, TheFrameReachesTheWindowWhileTheDrawingCodeKeepsItsOwnFramebufferBound)
{
    {
        W::WindowHandle window = MakeWindow("Bound", 160, 100);
        ASSERT_NE(window, W::NoWindow);
        W::ShowWindow(window, W::ShowCommands::ShowNoActivate);
        ASSERT_TRUE(W::X11::Synchronise(Limit));
        const auto client = W::GetClientRect(window);
        auto chain = Gpu::SwapChain::CreateForWindow(*device, window, std::uint32_t(client.Width()),
                                                     std::uint32_t(client.Height()), Gpu::TextureFormat::Bgra8Srgb);
        ASSERT_TRUE(chain);
        auto view = Gpu::RenderTargetView::Create(chain->GetBuffer());
        ASSERT_TRUE(view);
        GLuint own = 0;
        {
            Gpu::ContextLock lock(*device);
            glCreateFramebuffers(1, &own);
            glNamedFramebufferTexture(own, GL_COLOR_ATTACHMENT0, chain->GetBuffer()->GetName(), 0);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, own);
            ASSERT_EQ(device->TakeError(), Gpu::Success);
        }
        // Two frames: the first makes the window's surface, the second presents into the surface it made.
        const float colours[2][4] = {{0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f}};
        const std::uint32_t shown[2] = {0x00FF00u, 0xFF00FFu};
        Display* display = XOpenDisplay(server->Display().c_str());
        ASSERT_NE(display, nullptr);
        for (int frame = 0; frame < 2; ++frame)
        {
            ASSERT_EQ(Gpu::ClearRenderTarget(*view, colours[frame]), Gpu::Success);
            ASSERT_EQ(chain->Present(), Gpu::Success);
            ASSERT_TRUE(W::X11::Synchronise(Limit));
            const unsigned long surface = W::X11::GetSurfaceWindow(window);
            ASSERT_NE(surface, 0u);
            EXPECT_EQ(PixelOf(display, surface, client.Width() / 2, client.Height() / 2), shown[frame])
                << "frame " << frame;
            Gpu::ContextLock lock(*device);
            GLint bound = 0;
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
            EXPECT_EQ(GLuint(bound), own) << "frame " << frame;
        }
        XCloseDisplay(display);
        device->DeleteFramebuffer(own);
        view.reset();
        chain.reset();
        W::DestroyWindow(window);
    }
}
