// A view window on a private X server: its window colour target made when its surface exists, the venue's
// wireframe frame drawn into it by the viewport renderer and presented through the window's swap chain, and
// what the X server shows read back.

#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/GxWindow.h"
#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/X11.h"
#include "UI/Gx/D3D11Renderer.h"
#include "UI/Gx/ViewportRenderer.h"

#include "FrameTesting.h"
#include "Support/GpuTestDevice.h"
#include "Support/Xvfb.h"

#include <gtest/gtest.h>

// After gtest, whose names Xlib's macros would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Success

#include <memory>

namespace
{

using namespace FrameTesting;
using Core::Types::Composite::Vector3f;
namespace Native = Platform::Windowing;

constexpr int Limit = 10000;

// A view window: its colour target comes with its surface.
class ViewWindow : public Core::Windows::GxWindow
{
public:
    ViewWindow(Core::Windows::Direct3D11::Adapter* adapter, Renderer& renderer)
        : GxWindow(adapter, false), renderer(renderer)
    {
    }
    bool OnSurfaceCreated() override
    {
        // A null target makes this return false, so a failed creation reaches the caller instead
        // of a window without a target to draw into.
        target = renderer.CreateWindowColorTarget(this);
        return target != nullptr;
    }
    void OnDestroy(Core::Windows::WindowHandle& window) override
    {
        // The target goes back to the renderer before the base class tears the window down. The
        // exchange leaves the member null, so a second call would not release the same texture
        // twice.
        if (target)
            renderer.ReleaseTexture(std::exchange(target, nullptr));
        GxWindow::OnDestroy(window);
    }

    // Held by reference and used again in OnDestroy, so the renderer has to outlive the window.
    Renderer& renderer;
    Texture* target = nullptr;
};

TEST(ViewportWindowX11, AViewWindowShowsTheWireframeFrameItsViewportRendererPresents)
{
    if (!Support::Xvfb::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    // Declared outside the block below, so the server outlives the device, the renderer and the
    // reader's connection.
    auto server = std::make_unique<Support::Xvfb>("640x480x24");
    ASSERT_FALSE(server->Display().empty()) << "Xvfb did not come up";
    ASSERT_TRUE(Native::X11::Start(server->Display()));
    {
        auto device = TestSupport::CreateGpuTestDevice();
        if (!device)
        {
            // This path does not reach the Stop at the end of the test, so the X11 layer that was
            // started above is stopped here.
            Native::X11::Stop();
            GPU_TEST_SKIP_WITHOUT_CONTEXT();
        }
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        auto renderer =
            D3D11Renderer::Create(std::make_unique<Core::Windows::Direct3D11::Adapter>(std::move(device)), {});
        ASSERT_TRUE(renderer);
        auto resources = RenderResources::Create(renderer.get());
        ASSERT_TRUE(resources);
        // A second connection, opened with plain Xlib: the pixels are read by a client other than
        // the one that draws them.
        Display* reader = XOpenDisplay(server->Display().c_str());
        ASSERT_NE(reader, nullptr);
        {
            TestVenue::Venue venue;
            auto* window = new ViewWindow(renderer->GetAdapter(), *renderer);
            ASSERT_TRUE(window->Create(Core::Windows::WindowHandle(), Core::Types::String(u"View"), 0, 20, 20, 320,
                                       240));
            Native::ShowWindow(window->handle, Native::ShowCommands::Show);
            ASSERT_TRUE(Native::X11::Synchronise(Limit));
            ASSERT_NE(window->target, nullptr);
            // The size is asked of the window, not taken from the 320 by 240 given to Create; the
            // image request and the sample points below all derive from it.
            const int width = int(window->GetWidth()), height = int(window->GetHeight());
            ASSERT_GT(width, 100);
            ASSERT_GT(height, 100);
            {
                // Declared before the viewport renderer, so the lock is held while that renderer
                // is created, used and destroyed.
                RenderLock lock(*resources);
                std::unique_ptr<ViewportRenderer> viewport(
                    ViewportRenderer::Create(*venue.project, renderer.get(), resources.get()));
                RenderingContext context = Context(ViewFront, ModelSpaceScreen, false, 1.0f, width, height);
                // Both camera points have x 0 and height 1.5, so the view is level and centred,
                // which is what the row checks below count on. The empty callback adds nothing to
                // the frame.
                viewport->Render(window->target, context, Camera(Vector3f(0, 1.5f, 10), Vector3f(0, 1.5f, 0)), 2,
                                 [](RenderCommandEncoder*) {});
            }
            ASSERT_TRUE(Native::X11::Synchronise(Limit));

            // What the server shows of the surface, as the frame's pixels.
            const unsigned long surface = Native::X11::GetSurfaceWindow(window->handle);
            ASSERT_NE(surface, 0u);
            // XGetImage fails when the rectangle reaches outside the window, hence the window's
            // own size. ZPixmap lets XGetPixel return whole pixel values.
            XImage* image = XGetImage(reader, surface, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
            ASSERT_NE(image, nullptr);
            Picture shown(width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const unsigned long p = XGetPixel(image, x, y);
                    std::uint8_t* out = shown.bytes.data() + 4 * (std::size_t(y) * width + x);
                    // The lowest byte goes first, which on this 24-bit screen is blue: a pixel of
                    // 0x102030 is stored as 48, 32, 16.
                    out[0] = std::uint8_t(p);
                    out[1] = std::uint8_t(p >> 8);
                    out[2] = std::uint8_t(p >> 16);
                    // A 24-bit pixel carries no alpha, so the picture is made opaque.
                    out[3] = 255;
                }
            XDestroyImage(image);
            shown.Keep("x11-wireframe");
            // Black inside the wall; the wall's top edge in blue across the upper part, the floor's edge in grey
            // near the bottom: not flipped.
            EXPECT_TRUE(Near(shown.At(width / 3, height / 2 - 10), 0, 0, 0, 8)) << shown.At(width / 3, height / 2);
            // Minus one means not found. Going down the middle column, blueRow keeps the first
            // match and greyRow is overwritten by each later one, so they end as the topmost blue
            // and the lowest grey row.
            int blueRow = -1, greyRow = -1;
            for (int y = 0; y < height; ++y)
            {
                const Pixel p = shown.At(width / 2, y);
                if (blueRow < 0 && p.b > 120 && p.r < 90)
                    blueRow = y;
                if (p.r > 70 && std::abs(p.r - p.b) < 20 && std::abs(p.r - p.g) < 20)
                    greyRow = y;
            }
            // Needed beside the next check, which a blueRow of -1 would pass.
            EXPECT_GE(blueRow, 0) << "the wall's top edge";
            EXPECT_LT(blueRow, height / 3);
            EXPECT_GT(greyRow, height / 2) << "the floor's edge, below the middle";
            // Destroyed while the renderer still lives, because OnDestroy returns the target
            // through it.
            window->Destroy();
            ASSERT_TRUE(Native::X11::Synchronise(Limit));
        }
        XCloseDisplay(reader);
        // The resources were created from the renderer, so they go first; both go before the X11
        // layer stops.
        resources.reset();
        renderer.reset();
    }
    Native::X11::Stop();
}

} // namespace
