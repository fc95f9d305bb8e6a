// The whole program in this process on a private X server, beside a presentation file with a truss in front of
// the live view's camera: the view shows the truss, a camera move made by another thread inside a document change
// moves it in the picture, a smaller main window gives a smaller picture with the truss still in its middle, the
// view keeps the keyboard focus, and the close request ends the program with exit code 0.

#include "Core/Windows/Window.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Platform/Windowing/Window.h"
#include "Platform/Windowing/X11.h"
#include "UI/Windows/PresentationWindow.h"
#include "UI/Windows/SimulatorView.h"

#include "ProgramOnX11.h"

#include <gtest/gtest.h>

// After gtest, whose names Xlib's macros would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Success

#include <chrono>
#include <cmath>
#include <string>
#include <optional>
#include <thread>

namespace
{
using Core::Types::Composite::Matrix4f;
using TestSupport::WaitFor;
namespace Native = Platform::Windowing;

constexpr const char* RigLayer = "5a1e0c3b-0000-4000-8000-00000000000a";

class SimulatorViewOnX11 : public ProgramTesting::ProgramOnX11
{
protected:
    TestFiles::ProjectFileRecord Project() const override
    {
        TestFiles::ProjectFileRecord record;
        record.projectName = "Xvfb rig";
        TestFiles::LayerRecord layer;
        layer.identifier = RigLayer;
        layer.name = "Rig";
        layer.screenColor = {255, 140, 0, 0};
        record.layers.push_back(layer);
        TestFiles::TrussRecord truss;
        truss.object.layer = RigLayer;
        record.trusses.push_back(truss);
        TestFiles::SimulatorViewRecord view;
        view.type = 2;
        record.simulatorViews.push_back(view);
        return record;
    }
};

// Where the truss shows on the screen: the mean column and row of its orange pixels, and how many there are.
struct Found
{
    double x = 0, y = 0;
    int count = 0;
    int width = 0, height = 0;
};

// What the X server shows of the view's surface.
Found FindTruss(Display* display, Native::WindowHandle view)
{
    Found found;
    const unsigned long surface = Native::X11::GetSurfaceWindow(view);
    XWindowAttributes attributes{};
    if (surface == 0 || !XGetWindowAttributes(display, surface, &attributes) || attributes.map_state != IsViewable)
        return found;
    found.width = attributes.width;
    found.height = attributes.height;
    XImage* image =
        XGetImage(display, surface, 0, 0, unsigned(found.width), unsigned(found.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return found;
    for (int y = 0; y < found.height; ++y)
        for (int x = 0; x < found.width; ++x)
        {
            const unsigned long p = XGetPixel(image, x, y);
            const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            if (r > 150 && g > 50 && g < r - 40 && b < 80)
            {
                found.x += x;
                found.y += y;
                ++found.count;
            }
        }
    XDestroyImage(image);
    if (found.count > 0)
    {
        found.x /= found.count;
        found.y /= found.count;
    }
    return found;
}

// Waits for the screen to show what the check wants; the truss as the last look found it.
Found WaitForScreen(Display* display, Native::WindowHandle view, const std::function<bool(const Found&)>& wanted)
{
    Found found;
    WaitFor([&] {
        found = FindTruss(display, view);
        return wanted(found);
    });
    return found;
}

TEST_F(SimulatorViewOnX11, TheViewShowsTheVenueAndFollowsTheCameraAndTheWindowSize)
{
    Found first, moved, resized;
    bool focusAtStart = false, focusBack = false;
    std::uint32_t liveFrames = 0;
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    const int code = Run([&](Native::WindowHandle main) {
        Native::WindowHandle viewWindow = Native::GetChildren(main).front();
        UI::Windows::SimulatorView* view = nullptr;
        Core::Windows::Window::RunOnWindowThread(main, [&](Core::Windows::Window& target) {
            view = static_cast<UI::Windows::PresentationWindow&>(target).GetView();
        });
        ASSERT_NE(view, nullptr);
        first = WaitForScreen(display, viewWindow, [](const Found& f) { return f.count > 30 && f.width > 300; });
        // The view has the keyboard focus from the start, and gets it back whenever the main window itself would.
        focusAtStart = WaitFor([&] { return Native::GetFocus() == viewWindow; });
        Native::SetFocus(main);
        focusBack = WaitFor([&] { return Native::GetFocus() == viewWindow; });
        Screenshot(Native::GetWindowRect(main), "SimulatorViewX11Tests-venue.png");

        // A live view draws at every tick with nothing changed.
        const std::uint64_t before = view->GetFrameCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        liveFrames = std::uint32_t(view->GetFrameCount() - before);

        // The camera steps 3 m to the right: the truss goes left.
        Model::Base::Camera* camera = view->GetNode()->ViewCamera.Get();
        {
            Model::Base::Document::ChangeScope change(view->GetProject());
            Matrix4f placement = camera->Transformation.Get();
            placement.m[12] += 3.0f;
            camera->Transformation.Set(placement, true);
        }
        moved = WaitForScreen(display, viewWindow, [&](const Found& f) { return f.count > 30 && f.x < first.x - 40; });
        Screenshot(Native::GetWindowRect(main), "SimulatorViewX11Tests-camera-moved.png");

        // A smaller main window: a smaller view, and the frames follow it (the first look after the resize may still
        // find the last frame of the old size).
        const Native::Rect outer = Native::GetWindowRect(main);
        Native::SetWindowPos(main, outer.left, outer.top, 700, 500, Native::PositionFlags::NoZOrder);
        resized = WaitForScreen(display, viewWindow,
                                [&](const Found& f) { return f.count > 10 && f.width < first.width - 100 && f.x < f.width / 2.0; });
        Screenshot(Native::GetWindowRect(main), "SimulatorViewX11Tests-resized.png");
    });
    XCloseDisplay(display);
    EXPECT_EQ(code, 0);
    ASSERT_GT(first.count, 30) << "the truss in the first frames";
    EXPECT_NEAR(first.x, first.width / 2.0, first.width / 8.0) << "the truss stands in the middle";
    EXPECT_NEAR(first.y, first.height / 2.0, first.height / 8.0);
    EXPECT_GT(liveFrames, 2u) << "frames keep coming without a change";
    EXPECT_TRUE(focusAtStart) << "the view has the focus";
    EXPECT_TRUE(focusBack) << "the focus given to the main window goes on to the view";
    EXPECT_LT(moved.x, first.x - 40) << "the camera's step moved the truss to the left";
    EXPECT_NEAR(moved.y, first.y, 4.0);
    EXPECT_LT(resized.width, first.width - 100) << "the frame follows the smaller window";
    EXPECT_LT(resized.x, resized.width / 2.0) << "the camera stays moved";
}

// The main window resized from outside, as a window manager or the user's tool does: the view draws at its new
// size, the truss in the middle of the new surface, not the old frame clipped to it.
TEST_F(SimulatorViewOnX11, AWindowResizedFromOutsideShowsTheViewAtItsNewSize)
{
    Found first, resized;
    Native::Rect viewRect{};
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    const int code = Run([&](Native::WindowHandle main) {
        Native::WindowHandle viewWindow = Native::GetChildren(main).front();
        first = WaitForScreen(display, viewWindow, [](const Found& f) { return f.count > 30 && f.width > 600; });
        const unsigned long native = Native::X11::GetNativeWindow(main);
        ASSERT_NE(native, 0u);
        server->Run("xdotool windowsize " + std::to_string(native) + " 800 600");
        // The surface takes the view's new client area, and the frames drawn into it are of that size.
        resized = WaitForScreen(display, viewWindow, [&](const Found& f) {
            viewRect = Native::GetClientRect(viewWindow);
            return f.count > 10 && f.width < 800 && f.width == viewRect.Width() && f.height == viewRect.Height() &&
                   std::abs(f.x - f.width / 2.0) < f.width / 8.0 && std::abs(f.y - f.height / 2.0) < f.height / 8.0;
        });
        Screenshot(Native::GetWindowRect(main), "SimulatorViewX11Tests-resized-from-outside.png");
    });
    XCloseDisplay(display);
    EXPECT_EQ(code, 0);
    ASSERT_GT(first.count, 30) << "the truss in the first frames";
    EXPECT_LT(resized.width, 800) << "the surface follows the window's new size";
    EXPECT_LT(resized.width, first.width - 100);
    EXPECT_EQ(resized.width, viewRect.Width());
    EXPECT_EQ(resized.height, viewRect.Height());
    EXPECT_NEAR(resized.x, resized.width / 2.0, resized.width / 8.0) << "drawn at the new size, the truss is in the middle";
    EXPECT_NEAR(resized.y, resized.height / 2.0, resized.height / 8.0);
}

} // namespace
