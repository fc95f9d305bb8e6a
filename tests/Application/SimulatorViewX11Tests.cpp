// The whole program in this process on a private X server, beside a presentation file with a truss in front of
// the live view's camera: the view shows the truss, a camera move made by another thread inside a document change
// moves it in the picture, a smaller main window gives a smaller picture with the truss still in its middle, and
// the close request ends the program with exit code 0.

#include "Core/Imaging/Image.h"
#include "Core/Windows/Direct3D11/Adapter.h"
#include "Core/Windows/Window.h"
#include "Model/Base/Camera.h"
#include "Model/Base/Document.h"
#include "Model/Base/Project.h"
#include "Model/Base/SimulatorView.h"
#include "Platform/Gpu/SwapChain.h"
#include "Platform/Windowing/Window.h"
#include "UI/Windows/PresentationWindow.h"
#include "UI/Windows/SimulatorView.h"

#include "ProgramOnX11.h"

#include <gtest/gtest.h>

#include <chrono>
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

// Where the truss shows in a frame: the mean column and row of its orange pixels, and how many there are.
struct Found
{
    double x = 0, y = 0;
    int count = 0;
    std::uint32_t width = 0, height = 0;
};

Found FindTruss(const Core::Imaging::Image& image)
{
    Found found;
    found.width = image.GetWidth();
    found.height = image.GetHeight();
    for (std::uint32_t y = 0; y < found.height; ++y)
        for (std::uint32_t x = 0; x < found.width; ++x)
        {
            const std::uint32_t p = image.GetPixels()[std::size_t(y) * found.width + x];
            const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            if (r > 150 && g > 50 && g < r - 40 && b < 80)
            {
                found.x += x;
                found.y += y;
                ++found.count;
            }
        }
    if (found.count > 0)
    {
        found.x /= found.count;
        found.y /= found.count;
    }
    return found;
}

// The view's last presented frame, read on its thread.
Core::Types::Ref<Core::Imaging::Image> Presented(Native::WindowHandle view)
{
    Core::Types::Ref<Core::Imaging::Image> image;
    Core::Windows::Window::RunOnWindowThread(view, [&](Core::Windows::Window& target) {
        auto& window = static_cast<Core::Windows::GxWindow&>(target);
        if (window.GetSwapChain() != nullptr)
            image = window.GetAdapter()->ReadPresentedImage(*window.GetSwapChain());
    });
    return image;
}

// Waits for a presented frame that passes the check; the truss as the last frame showed it.
Found WaitForFrame(Native::WindowHandle view, const std::function<bool(const Found&)>& wanted)
{
    Found found;
    WaitFor([&] {
        Core::Types::Ref<Core::Imaging::Image> image = Presented(view);
        if (!image)
            return false;
        found = FindTruss(*image);
        return wanted(found);
    });
    return found;
}

TEST_F(SimulatorViewOnX11, TheViewShowsTheVenueAndFollowsTheCameraAndTheWindowSize)
{
    Found first, moved, resized;
    std::uint32_t liveFrames = 0;
    const int code = Run([&](Native::WindowHandle main) {
        Native::WindowHandle viewWindow = Native::GetChildren(main).front();
        UI::Windows::SimulatorView* view = nullptr;
        Core::Windows::Window::RunOnWindowThread(main, [&](Core::Windows::Window& target) {
            view = static_cast<UI::Windows::PresentationWindow&>(target).GetView();
        });
        ASSERT_NE(view, nullptr);
        first = WaitForFrame(viewWindow, [](const Found& f) { return f.count > 30 && f.width > 300; });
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
        moved = WaitForFrame(viewWindow, [&](const Found& f) { return f.count > 30 && f.x < first.x - 40; });
        Screenshot(Native::GetWindowRect(main), "SimulatorViewX11Tests-camera-moved.png");

        // A smaller main window: a smaller view, and the frame follows it.
        const Native::Rect outer = Native::GetWindowRect(main);
        Native::SetWindowPos(main, outer.left, outer.top, 700, 500, Native::PositionFlags::NoZOrder);
        resized = WaitForFrame(viewWindow, [&](const Found& f) { return f.count > 10 && f.width < first.width - 100; });
        Screenshot(Native::GetWindowRect(main), "SimulatorViewX11Tests-resized.png");
    });
    EXPECT_EQ(code, 0);
    ASSERT_GT(first.count, 30) << "the truss in the first frames";
    EXPECT_NEAR(first.x, first.width / 2.0, first.width / 8.0) << "the truss stands in the middle";
    EXPECT_NEAR(first.y, first.height / 2.0, first.height / 8.0);
    EXPECT_GT(liveFrames, 2u) << "frames keep coming without a change";
    EXPECT_LT(moved.x, first.x - 40) << "the camera's step moved the truss to the left";
    EXPECT_NEAR(moved.y, first.y, 4.0);
    EXPECT_LT(resized.width, first.width - 100) << "the frame follows the smaller window";
    EXPECT_LT(resized.x, resized.width / 2.0) << "the camera stays moved";
}

} // namespace
