/*
 * Shows real frames on a private X server and compares three views of them: what the swap chain's
 * buffer holds, what the X server displays and, in some tests, what the adapter reads back. The
 * fixture builds server, windowing backend, GPU device and adapter in that order and takes them
 * down in reverse, since each rests on the one before. Drawing and presenting go through the
 * backend's connection, while checks read over a second one, so a Synchronise has to stand between
 * a change and the read that looks for it. Two tests stop and restart the backend to compare a
 * device opened with a display to one opened without.
 */
#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/GxWindow.h"
#include "Platform/Gpu/SwapChain.h"
#include "Platform/Gpu/X11Presenter.h"
#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/MessageQueue.h"
#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/X11.h"

#include "Support/GpuTestDevice.h"
#include "Support/WaitFor.h"
#include "Support/Xvfb.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>

// After gtest and epoxy, whose names Xlib's macros would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Success // Xlib's; the GPU layer's is meant below

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Core::Types::String;
using Core::Windows::GxWindow;
using Core::Windows::WindowHandle;
using Core::Windows::Direct3D11::Adapter;
namespace Gpu = Platform::Gpu;
namespace Native = Platform::Windowing;

namespace
{

// Milliseconds a wait for the X server may take; waits end as soon as the server is done.
constexpr int Limit = 10000;

// A private X server with the X11 backend on it and a GPU device on the backend's connection; the device goes
// before the backend.
class GxWindowOnX11 : public ::testing::Test
{
protected:
    // googletest runs TearDown even when this skips or fails part way, so members not yet reached
    // stay null and TearDown has to cope with that.
    void SetUp() override
    {
        if (!Support::Xvfb::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        server = std::make_unique<Support::Xvfb>();
        ASSERT_FALSE(server->Display().empty()) << "Xvfb did not come up";
        ASSERT_TRUE(Native::X11::Start(server->Display()));
        // The backend must already be running here: a device created while it is stopped has a
        // null native display, as the offscreen test checks.
        auto device = TestSupport::CreateGpuTestDevice();
        if (!device)
            GPU_TEST_SKIP_WITHOUT_CONTEXT();
        ASSERT_EQ(device->GetNativeDisplay(), Native::X11::GetNativeDisplay()) << "the device is not on X11";
        adapter = std::make_unique<Adapter>(std::move(device));
        // A connection of the test's own, so that what is read comes from the server and not from
        // anything the backend keeps on its side.
        reader = XOpenDisplay(server->Display().c_str());
        ASSERT_NE(reader, nullptr);
        // Asking after a destroyed window is an error the test expects, not one that ends the program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }

    // Windows go first because they were given a raw pointer to the adapter; the adapter goes
    // before Stop because its device uses the backend's connection; the server goes last because
    // both connections lead to it.
    void TearDown() override
    {
        // A failed ASSERT returns from a test before it destroys its windows, so whatever this
        // thread still has open is closed here.
        for (Native::WindowHandle window : Native::GetTopLevelWindows())
            if (Native::IsWindowOfCurrentThread(window))
                Native::DestroyWindow(window);
        adapter.reset();
        // Null when SetUp ended before opening it; XCloseDisplay needs a real connection.
        if (reader)
            XCloseDisplay(reader);
        Native::X11::Stop();
        server.reset();
    }

    // What the X window shows, as 0xRRGGBB values, top row first; empty when it cannot be read.
    std::vector<std::uint32_t> Shown(unsigned long window, int& width, int& height)
    {
        std::vector<std::uint32_t> pixels;
        XWindowAttributes attributes{};
        // On this failure width and height keep the caller's values; when only the image read
        // fails they are already set, so an empty result is the sign to go by.
        if (!XGetWindowAttributes(reader, window, &attributes))
            return pixels;
        width = attributes.width;
        height = attributes.height;
        // The server refuses this for a window that is not viewable, which gives a null image. The
        // contents of visible child windows are part of the picture, so reading a top-level window
        // also shows a surface lying inside it.
        XImage* image = XGetImage(reader, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        // The byte above the colour may hold alpha or padding, so it is masked off here, as
        // DrawBand does for the frame this is compared with.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }

    std::unique_ptr<Support::Xvfb> server;
    std::unique_ptr<Adapter> adapter;
    Display* reader = nullptr;
};

// Clears the window's back buffer to one colour with a band of another over its top rows, and gives what the
// buffer holds, top row first, as 0xRRGGBB values.
std::vector<std::uint32_t> DrawBand(GxWindow& window, const float colour[4], const float band[4], int bandRows)
{
    // Every failure below returns an empty vector, so callers check for that before comparing
    // frames.
    auto& chain = *window.GetSwapChain();
    std::vector<std::uint32_t> pixels(std::size_t(chain.GetWidth()) * chain.GetHeight());
    if (!window.GetRenderTargetView() || Gpu::ClearRenderTarget(*window.GetRenderTargetView(), colour) != Gpu::Success)
        return {};
    {
        // The lock covers just the direct GL calls; its scope closes before ReadTexture is called.
        Gpu::ContextLock lock(chain.GetDevice());
        // Scissor boxes count rows from the top.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, GLsizei(chain.GetWidth()), bandRows);
        // Clearing a buffer obeys the scissor box, so only the band changes: with bandRows 10,
        // rows 0 to 9 take the band colour and row 10 keeps the first one.
        glClearNamedFramebufferfv(window.GetRenderTargetView()->GetFramebuffer(), GL_COLOR, 0, band);
        // Scissor state stays with the context, so left enabled it would clip later clears to the
        // band as well.
        glDisable(GL_SCISSOR_TEST);
        if (chain.GetDevice().TakeError() != Gpu::Success)
            return {};
    }
    if (Gpu::ReadTexture(*chain.GetBuffer(), 0, 0, chain.GetWidth(), chain.GetHeight(), pixels.data()) != Gpu::Success)
        return {};
    for (auto& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

::testing::AssertionResult SameFrame(const std::vector<std::uint32_t>& shown, int width, int height,
                                     const std::vector<std::uint32_t>& expected, std::uint32_t expectedWidth,
                                     std::uint32_t expectedHeight)
{
    // Sizes are compared before pixels, because two frames with equal pixel counts can still
    // differ in shape, such as 20x10 and 10x20.
    if (std::uint32_t(width) != expectedWidth || std::uint32_t(height) != expectedHeight)
        return ::testing::AssertionFailure()
               << "shown " << width << "x" << height << ", frame " << expectedWidth << "x" << expectedHeight;
    // Also catches a read that failed after the size was known, which arrives as an empty vector.
    if (shown.size() != expected.size())
        return ::testing::AssertionFailure() << "read " << shown.size() << " pixels";
    // The index is turned back into column and row for the message: in a frame 240 wide, index 485
    // is reported as pixel 5,2.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i] != expected[i])
            return ::testing::AssertionFailure() << "pixel " << i % expectedWidth << "," << i / expectedWidth << ": "
                                                 << std::hex << shown[i] << " for " << expected[i];
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(GxWindowOnX11, AClearedWindowShowsItsFrameInTheXWindowAndKeepsPresentingAfterAResize)
{
    auto* window = new GxWindow(adapter.get(), true);
    ASSERT_TRUE(window->Create(WindowHandle(), String(u"Gx on X"), 0, 40, 30, 240, 160));
    Native::ShowWindow(window->handle, Native::ShowCommands::Show);
    // The window was shown over the backend's connection; without this wait a read over the other
    // connection could reach the server first and find the earlier state.
    ASSERT_TRUE(Native::X11::Synchronise(Limit));
    const unsigned long surface = Native::X11::GetSurfaceWindow(window->handle);
    ASSERT_NE(surface, 0u);
    ASSERT_NE(surface, Native::X11::GetNativeWindow(window->handle)) << "the surface is a window of its own";

    // A mid-grey blue (its sRGB encoding tells whether presenting converts) under a red band on top (a flip would
    // put it at the bottom).
    const float blue[4] = {0.2f, 0.3f, 0.6f, 1.0f};
    const float red[4] = {1.0f, 0.1f, 0.0f, 1.0f};
    std::vector<std::uint32_t> drawn;
    for (int size : {0, 1})
    {
        SCOPED_TRACE(size ? "after a resize" : "at the first size");
        if (size)
        {
            // NoMove makes the two zeros irrelevant. 300 by 220 is the size of the whole window,
            // so the checks below take the expected frame size from the client rectangle instead.
            Native::SetWindowPos(window->handle, 0, 0, 300, 220, Native::PositionFlags::NoMove);
            ASSERT_TRUE(Native::X11::Synchronise(Limit));
            EXPECT_EQ(Native::X11::GetSurfaceWindow(window->handle), surface) << "the same X window, resized";
        }
        auto& chain = *window->GetSwapChain();
        const auto client = Native::GetClientRect(window->handle);
        ASSERT_EQ(chain.GetWidth(), std::uint32_t(client.Width()));
        ASSERT_EQ(chain.GetHeight(), std::uint32_t(client.Height()));
        drawn = DrawBand(*window, blue, red, 10);
        ASSERT_FALSE(drawn.empty());
        // The top row must be red and the bottom row blue; in a frame of a single colour a
        // vertical flip would go unnoticed.
        ASSERT_NE(drawn.front(), drawn.back());
        ASSERT_EQ(chain.Present(), Gpu::Success);
        ASSERT_TRUE(Native::X11::Synchronise(Limit));

        int width = 0, height = 0;
        const auto shown = Shown(surface, width, height);
        EXPECT_TRUE(SameFrame(shown, width, height, drawn, chain.GetWidth(), chain.GetHeight()));

        // The swap chain's read-back gives the same frame.
        Core::Types::Ref<Core::Imaging::Image> image(adapter->ReadPresentedImage(chain));
        ASSERT_TRUE(image);
        // Copied so the top byte can be masked without writing to the image.
        std::vector<std::uint32_t> readBack(image->GetPixels(), image->GetPixels() + image->GetPixelCount());
        for (auto& pixel : readBack)
            pixel &= 0xFFFFFF;
        EXPECT_TRUE(SameFrame(readBack, int(image->GetWidth()), int(image->GetHeight()), drawn, chain.GetWidth(),
                              chain.GetHeight()));
    }
    EXPECT_TRUE(adapter->IsErrorReportPending());

    // The surface sits over the client area only: the frame the toolkit painted around it is still shown.
    int x = 0, y = 0;
    // Turns the client area's origin into screen coordinates in place, so y - frame.top is the
    // height of what lies above the client area.
    Native::ClientToScreen(window->handle, x, y);
    const auto frame = Native::GetWindowRect(window->handle);
    ASSERT_GT(y, frame.top) << "a caption above the client area";
    auto painted = Native::CaptureWindow(window->handle);
    ASSERT_TRUE(painted);
    int width = 0, height = 0;
    const auto whole = Shown(Native::X11::GetNativeWindow(window->handle), width, height);
    ASSERT_EQ(width, painted->Width());
    // Halfway down the caption and across the window: with a client area starting 30 rows below
    // the frame's top, this is row 15.
    const int captionRow = (y - frame.top) / 2, column = width / 2;
    EXPECT_EQ(whole[std::size_t(captionRow) * std::size_t(width) + std::size_t(column)],
              painted->GetPixel(column, captionRow) & 0xFFFFFF);
    const std::uint32_t frameWidth = window->GetSwapChain()->GetWidth();
    // The point lies 5 pixels right and 5 down inside the client area, within the band's 10 rows,
    // so red is expected. The drawn pixels are those of the loop's second pass, which match the
    // swap chain's present size.
    EXPECT_EQ(whole[std::size_t(y - frame.top + 5) * std::size_t(width) + std::size_t(x - frame.left + 5)],
              drawn[5 * frameWidth + 5])
        << "the surface shows through";

    // Copied out beforehand, because window is not touched again once Destroy has been called.
    const Native::WindowHandle handle = window->handle;
    EXPECT_TRUE(window->Destroy());
    ASSERT_TRUE(Native::X11::Synchronise(Limit));
    EXPECT_EQ(Native::X11::GetSurfaceWindow(handle), 0u);
    XWindowAttributes attributes{};
    // Asking after a window that no longer exists raises an X error, which the handler from SetUp
    // swallows, and the call returns zero.
    EXPECT_FALSE(XGetWindowAttributes(reader, surface, &attributes)) << "the surface's X window is gone";
}

TEST_F(GxWindowOnX11, AChildViewPresentsIntoItsClientAreaInsideItsParentAndHidesWithIt)
{
    auto* parent = new Core::Windows::Window();
    ASSERT_TRUE(parent->Create(WindowHandle(), String(u"Main"), Core::Windows::WindowFlags::Framed, 60, 50, 320, 240));
    auto* view = new GxWindow(adapter.get(), false);
    ASSERT_TRUE(view->Create(*parent, String(u""), Core::Windows::WindowFlags::Child, 30, 20, 150, 100));
    Native::ShowWindow(parent->handle, Native::ShowCommands::Show);
    ASSERT_TRUE(Native::X11::Synchronise(Limit));
    const unsigned long surface = Native::X11::GetSurfaceWindow(view->handle);
    ASSERT_NE(surface, 0u);
    EXPECT_EQ(Native::X11::GetSurfaceWindow(parent->handle), 0u) << "a window without a swap chain has no surface";

    // The X window lies over the view's client area on the screen.
    int x = 0, y = 0;
    // The view's position is worked out twice, by the toolkit here and by the X server below, and
    // the two must agree.
    Native::ClientToScreen(view->handle, x, y);
    int screenX = -1, screenY = -1;
    Window child = 0;
    // The last argument is an output the call requires; its value is not used.
    ASSERT_TRUE(XTranslateCoordinates(reader, surface, DefaultRootWindow(reader), 0, 0, &screenX, &screenY, &child));
    EXPECT_EQ(screenX, x);
    EXPECT_EQ(screenY, y);

    const float green[4] = {0.1f, 0.8f, 0.3f, 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const auto drawn = DrawBand(*view, green, white, 3);
    ASSERT_FALSE(drawn.empty());
    ASSERT_EQ(view->GetSwapChain()->Present(), Gpu::Success);
    ASSERT_TRUE(Native::X11::Synchronise(Limit));
    int width = 0, height = 0;
    const auto shown = Shown(surface, width, height);
    EXPECT_TRUE(
        SameFrame(shown, width, height, drawn, view->GetSwapChain()->GetWidth(), view->GetSwapChain()->GetHeight()));

    // Beside the view the parent shows what the toolkit painted.
    auto painted = Native::CaptureWindow(parent->handle);
    ASSERT_TRUE(painted);
    const auto whole = Shown(Native::X11::GetNativeWindow(parent->handle), width, height);
    ASSERT_EQ(width, painted->Width());
    const auto frame = Native::GetWindowRect(parent->handle);
    // Ten pixels past the view's right edge and ten below its top. With the view at 30 and 150
    // wide this is column 190 of the parent's client area, still inside the 320 wide window.
    const int besideX = x - frame.left + int(view->GetSwapChain()->GetWidth()) + 10, besideY = y - frame.top + 10;
    EXPECT_EQ(whole[std::size_t(besideY) * std::size_t(width) + std::size_t(besideX)],
              painted->GetPixel(besideX, besideY) & 0xFFFFFF);

    // Hidden, the view's X window is unmapped; shown again, mapped.
    for (bool visible : {false, true})
    {
        // The view starts out visible, so hiding comes first and each pass is a real change.
        Native::ShowWindow(view->handle, visible ? Native::ShowCommands::Show : Native::ShowCommands::Hide);
        ASSERT_TRUE(Native::X11::Synchronise(Limit));
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(reader, surface, &attributes));
        // An unmapped window still exists, so its attributes can be read. IsViewable also needs
        // every ancestor mapped, which holds because the parent stays shown.
        EXPECT_EQ(attributes.map_state == IsViewable, visible);
    }
    EXPECT_TRUE(parent->Destroy());
}

// Records the left-button presses it is given.
class ClickedGxWindow : public GxWindow
{
public:
    using GxWindow::GxWindow;
    void OnMouse(WindowHandle& window, int kind, Core::Types::Composite::Vector2i point, float wheelX, float wheelY,
                 int modifiers) override
    {
        if (kind == Core::Windows::MouseKinds::LeftDown)
            presses.push_back(point);
        // The base class still gets the event, so recording does not alter how the view handles
        // it.
        GxWindow::OnMouse(window, kind, point, wheelX, wheelY, modifiers);
    }
    std::vector<Core::Types::Composite::Vector2i> presses;
};

TEST_F(GxWindowOnX11, AClickOnTheSurfaceReachesTheViewUnderIt)
{
    auto* parent = new Core::Windows::Window();
    ASSERT_TRUE(parent->Create(WindowHandle(), String(u"Main"), 0, 60, 50, 320, 240));
    auto* view = new ClickedGxWindow(adapter.get(), false);
    ASSERT_TRUE(view->Create(*parent, String(u""), Core::Windows::WindowFlags::Child, 30, 20, 150, 100));
    Native::ShowWindow(parent->handle, Native::ShowCommands::Show);
    ASSERT_TRUE(Native::X11::Synchronise(Limit));
    ASSERT_NE(Native::X11::GetSurfaceWindow(view->handle), 0u);
    // A point in the view's client area, converted to screen coordinates for the pointer; the
    // press must come back as 40,25, which checks the mapping both ways.
    int x = 40, y = 25;
    Native::ClientToScreen(view->handle, x, y);
    bool ok = false;
    server->Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1", &ok);
    ASSERT_TRUE(ok);
    auto queue = Native::MessageQueue::Current();
    // Input reaches OnMouse only when its message is dispatched, so the wait runs a message loop
    // on this thread between looks at the recorded presses.
    TestSupport::WaitFor(
        [&] { return !view->presses.empty(); },
        [&] {
            Native::Message message;
            while (queue->Peek(message, Native::NoWindow, 0, 0, true))
            {
                Native::TranslateMessage(message);
                Native::DispatchMessage(message);
            }
            queue->Wait(5);
        },
        std::chrono::milliseconds(Limit));
    // Fails on a timeout with no press, before the element is read, and on a press delivered
    // twice.
    ASSERT_EQ(view->presses.size(), 1u);
    EXPECT_EQ(view->presses[0].x, 40);
    EXPECT_EQ(view->presses[0].y, 25);
    EXPECT_TRUE(parent->Destroy());
}

TEST_F(GxWindowOnX11, ADeviceOpenedWithoutTheDisplayPresentsOffscreen)
{
    // On a device that shares the backend's display a presenter is made even with no window given,
    // so the null result further down comes from the device and not from the missing window.
    EXPECT_NE(Gpu::CreateX11Presenter(adapter->GetDevice(), Native::NoWindow), nullptr);
    // A device opened before the backend ran is Mesa's surfaceless one: its swap chains cannot reach X windows.
    adapter.reset();
    Native::X11::Stop();
    auto device = TestSupport::CreateGpuTestDevice();
    ASSERT_TRUE(device);
    ASSERT_EQ(device->GetNativeDisplay(), nullptr);
    Adapter offscreen(std::move(device));
    // Brings the backend back for the window below, while the device keeps the null display it was
    // opened with.
    ASSERT_TRUE(Native::X11::Start(server->Display()));
    EXPECT_EQ(Gpu::CreateX11Presenter(offscreen.GetDevice(), Native::NoWindow), nullptr);

    auto* window = new GxWindow(&offscreen, false);
    ASSERT_TRUE(window->Create(WindowHandle(), String(u"Offscreen"), 0, 20, 20, 160, 120));
    Native::ShowWindow(window->handle, Native::ShowCommands::Show);
    ASSERT_TRUE(Native::X11::Synchronise(Limit));
    EXPECT_EQ(Native::X11::GetSurfaceWindow(window->handle), 0u);
    const float colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(Gpu::ClearRenderTarget(*window->GetRenderTargetView(), colour), Gpu::Success);
    ASSERT_EQ(window->GetSwapChain()->Present(), Gpu::Success);
    Core::Types::Ref<Core::Imaging::Image> image(offscreen.ReadPresentedImage(*window->GetSwapChain()));
    ASSERT_TRUE(image);
    // Not masked this time: the top byte is alpha, followed by red, green and blue, so this is
    // opaque red.
    EXPECT_EQ(image->GetPixels()[0], 0xFFFF0000u);
    // The window was given a pointer to the local adapter, so it has to be gone before that
    // adapter leaves scope.
    EXPECT_TRUE(window->Destroy());
}

namespace
{

// The program's adapter, with the driver's one-time allocations of its start and first frame out of the leak
// checker's sight (see TestSupport::WithoutLeakChecks).
Adapter* StartAdapter()
{
    // Gives null when the adapter cannot be created, skipping the warm-up that needs its device;
    // otherwise the caller owns the result.
    return TestSupport::WithoutLeakChecks([] {
        Adapter* adapter = Adapter::Create();
        if (adapter)
            TestSupport::WarmUpGpu(adapter->GetDevice());
        return adapter;
    });
}

} // namespace

TEST_F(GxWindowOnX11, TheProgramsAdapterOpensOnTheRunningBackendAndItsWindowsPresentIntoXWindows)
{
    // As the program starts: the backend runs, nothing is installed for window swap chains, then the adapter.
    adapter.reset();
    // The factory is shared by the whole program; with it cleared, the surface found below must
    // come from something set up after this point.
    Gpu::SetWindowPresenterFactory(nullptr);
    std::unique_ptr<Adapter> started(StartAdapter());
    ASSERT_TRUE(started);
    EXPECT_EQ(started->GetDevice().GetNativeDisplay(), Native::X11::GetNativeDisplay());
    {
        auto* window = new GxWindow(started.get(), false);
        ASSERT_TRUE(window->Create(WindowHandle(), String(u"Started"), 0, 20, 20, 160, 120));
        // The window goes before the adapter, however the checks end.
        std::unique_ptr<GxWindow, void (*)(GxWindow*)> closing(window, [](GxWindow* w) { w->Destroy(); });
        Native::ShowWindow(window->handle, Native::ShowCommands::Show);
        ASSERT_TRUE(Native::X11::Synchronise(Limit));
        const unsigned long surface = Native::X11::GetSurfaceWindow(window->handle);
        ASSERT_NE(surface, 0u) << "the swap chain presents into an X window of its own";
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        ASSERT_EQ(Gpu::ClearRenderTarget(*window->GetRenderTargetView(), green), Gpu::Success);
        ASSERT_EQ(window->GetSwapChain()->Present(), Gpu::Success);
        ASSERT_TRUE(Native::X11::Synchronise(Limit));
        int width = 0, height = 0;
        const auto shown = Shown(surface, width, height);
        ASSERT_FALSE(shown.empty());
        // Channels of exactly 0 and 1 stay the same under sRGB encoding, so the value can be
        // written out. The frame has one colour, so the middle pixel stands for the rest.
        EXPECT_EQ(shown[shown.size() / 2], 0x00FF00u);
    }
    // Released while the backend still runs, since its device uses the backend's connection.
    started.reset();

    // Without the backend the adapter is surfaceless, and its windows present offscreen.
    Native::X11::Stop();
    std::unique_ptr<Adapter> headless(StartAdapter());
    ASSERT_TRUE(headless);
    EXPECT_EQ(headless->GetDevice().GetNativeDisplay(), nullptr);
    headless.reset();
    // Started again so that TearDown finds the backend running, as after the other tests.
    ASSERT_TRUE(Native::X11::Start(server->Display()));
}
