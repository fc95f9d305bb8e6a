#pragma once

// The simulator view on the headless display with the GPU test device, its project drawn by a stand-in that notes
// what each frame and pick was asked: the fixture of the view's tests and of its navigator handler's.

#include "Core/Imaging/Image.h"
#include "Core/Windows/DragAndDrop.h"
#include "Core/Windows/Window.h"
#include "Core/WindowThread.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Platform/Windowing/Window.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Support/Navigator.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"
#include "UI/Windows/SimulatorView.h"

#include "Support/WaitFor.h"
#include "UI/Gx/RendererTest.h"
#include "UI/Gx/TestVenue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace SimulatorViewTesting
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using TestSupport::WaitFor;
using UI::Windows::SimulatorView;
namespace Native = Platform::Windowing;

// What the stand-in was asked, shared with the test (the view owns the stand-in).
struct Record
{
    struct Frame
    {
        std::int32_t modelSpace = -1;
        bool grid = false;
        bool axes = false;
        std::int32_t width = 0, height = 0;
        std::int32_t quality = 0;
        // Primitives drawn per draw of the overlay: the indicator, the overlay, the widgets.
        std::vector<std::size_t> primitives;
    };
    struct Pick
    {
        bool point = false;
        float corners[4] = {};
    };
    std::mutex lock;
    std::vector<Frame> frames;
    std::vector<Pick> picks;
    std::atomic<bool> live{false};
    // What the picks find and the depth read answers (set before the view's thread asks).
    std::vector<Model::Base::DocumentNode*> hits;
    bool depthHit = false;
    Vector3f depthPoint;
    std::atomic<int> depthReads{0};

    std::size_t FrameCount()
    {
        std::lock_guard<std::mutex> hold(lock);
        return frames.size();
    }
    Frame Last()
    {
        std::lock_guard<std::mutex> hold(lock);
        return frames.empty() ? Frame{} : frames.back();
    }
};

class StandIn : public SimulatorView::Drawing
{
public:
    explicit StandIn(std::shared_ptr<Record> record) : record(std::move(record)) {}
    void SetLiveView(bool live) override { record->live = live; }
    void Render(UI::Gx::Texture*, UI::Gx::RenderingContext& context, const UI::Gx::CameraView& camera,
                std::int32_t quality, UI::Gx::ViewportRenderer::Overlay overlay) override
    {
        context.SetCamera(camera);
        Record::Frame frame;
        frame.modelSpace = context.modelSpace;
        frame.grid = context.gridSwitch != 0;
        frame.axes = context.axisSwitch != 0;
        frame.width = context.unscaledViewport[2];
        frame.height = context.unscaledViewport[3];
        frame.quality = quality;
        drawn.clear();
        if (overlay)
            overlay(nullptr);
        frame.primitives = drawn;
        std::lock_guard<std::mutex> hold(record->lock);
        record->frames.push_back(frame);
    }
    void PickAt(UI::Gx::RenderingContext&, const UI::Gx::CameraView&, const float point[2],
                UI::Gx::ViewportRenderer::PickResult& result) override
    {
        Record::Pick pick;
        pick.point = true;
        pick.corners[0] = point[0];
        pick.corners[1] = point[1];
        std::lock_guard<std::mutex> hold(record->lock);
        record->picks.push_back(pick);
        Report(result);
    }
    void PickInRectangle(UI::Gx::RenderingContext&, const UI::Gx::CameraView&, const float corners[4],
                         UI::Gx::ViewportRenderer::PickResult& result) override
    {
        Record::Pick pick;
        for (int i = 0; i < 4; ++i)
            pick.corners[i] = corners[i];
        std::lock_guard<std::mutex> hold(record->lock);
        record->picks.push_back(pick);
        Report(result);
    }
    bool ReadDepthAt(UI::Gx::RenderingContext&, const UI::Gx::CameraView&, const std::int32_t[2],
                     float point[3]) override
    {
        ++record->depthReads;
        std::lock_guard<std::mutex> hold(record->lock);
        point[0] = record->depthPoint.x;
        point[1] = record->depthPoint.y;
        point[2] = record->depthPoint.z;
        return record->depthHit;
    }
    void DrawPrimitives(UI::Gx::RenderCommandEncoder*, UI::Support::PrimitiveBuffer& buffer) override
    {
        drawn.push_back(buffer.GetTriangles().Count() + buffer.GetLines().Count());
        buffer.Empty();
    }

private:
    // The record's hits into the pick's set (under the record's lock).
    void Report(UI::Gx::ViewportRenderer::PickResult& result)
    {
        result.objects.Count = 0;
        for (Model::Base::DocumentNode* node : record->hits)
            result.objects.Insert(node);
    }

    std::shared_ptr<Record> record;
    std::vector<std::size_t> drawn;
};

// A plain top-level window on the view's thread that holds the view.
class Host : public Core::Windows::Window
{
};

class GxSimulatorView : public testing::Test
{
protected:
    void SetUp() override
    {
        renderer = TestSupport::CreateTestRenderer();
        if (!renderer)
            GTEST_SKIP() << "no EGL display or OpenGL 4.5 context could be opened (Mesa with llvmpipe is needed)";
        resources = UI::Gx::RenderResources::Create(renderer.get());
        ASSERT_TRUE(resources);
        thread.reset(Core::WindowThread::CreateFrameThread(Core::Types::String(u"Simulator views")));
        ASSERT_TRUE(thread);
    }
    void TearDown() override
    {
        if (view != nullptr)
            view->Destroy();
        if (host != nullptr)
            host->Destroy();
        thread.reset();
        // The project's renderer, which the views' drawing made, goes with the project, before the renderer.
        venue.project.reset();
        resources.reset();
        renderer.reset();
    }

    // The view of the venue's node at the size; the node's type first.
    void Open(std::int32_t type, int width = 400, int height = 300)
    {
        venue.view->Type.Set(Model::Base::SimulatorView::Types(type), false);
        host = new Host;
        ASSERT_TRUE(host->CreateOnThread(thread.get(), Core::Windows::WindowHandle(), Core::Types::String(u"Host"), 0,
                                         0, 0, 800, 600));
        SimulatorView::Parameters parameters;
        parameters.renderer = renderer.get();
        parameters.resources = resources.get();
        parameters.thread = thread.get();
        parameters.coordinator = &coordinator;
        parameters.project = venue.project.get();
        parameters.node = venue.view;
        parameters.settings.liveUpdateTransformations = [this] { return liveUpdates.load(); };
        parameters.settings.freeFlightNavigation = [] { return true; };
        parameters.settings.disableTrackpadPanoration = [this] { return trackpadSetting; };
        parameters.settings.zoomToCursor = [this] { return zoomToCursor.load(); };
        parameters.consoleLink = consoleLink;
        if (!realDrawing)
            parameters.drawing = [this](Model::Base::Project&, UI::Gx::Renderer*, UI::Gx::RenderResources*) {
                return std::make_unique<StandIn>(record);
            };
        view = SimulatorView::Create(Core::Windows::WindowHandle(host->handle), parameters);
        ASSERT_NE(view, nullptr);
        Resize(width, height);
    }
    void Resize(int width, int height)
    {
        Native::SetWindowPos(view->handle, 0, 0, width, height, Native::PositionFlags::NoZOrder);
    }
    // Runs the call on the view's thread and waits for it.
    void OnViewThread(const std::function<void()>& call)
    {
        ASSERT_TRUE(Core::Windows::Window::RunOnWindowThread(view->handle, [&](Core::Windows::Window&) { call(); }));
    }
    // Some ticks of the view's thread (60 a second) pass, and what was posted before has run.
    void LetTicksPass()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        OnViewThread([] {});
    }
    // Waits for the frames asked for so far to be drawn, then counts what comes after.
    std::size_t SettledFrameCount()
    {
        LetTicksPass();
        LetTicksPass();
        return record->FrameCount();
    }
    void Change(const std::function<void()>& change)
    {
        Model::Base::Document::ChangeScope scope(venue.project.get());
        change();
    }

    std::unique_ptr<UI::Gx::D3D11Renderer> renderer;
    std::unique_ptr<UI::Gx::RenderResources> resources;
    std::unique_ptr<Core::WindowThread> thread;
    TestVenue::Venue venue;
    UI::Support::ProjectCoordinator coordinator;
    std::atomic<bool> liveUpdates{false};
    bool realDrawing = false; // the viewport renderer draws, not the stand-in
    bool trackpadSetting = false;
    std::atomic<bool> zoomToCursor{false};
    UI::Support::ConsoleLink* consoleLink = nullptr;
    std::shared_ptr<Record> record = std::make_shared<Record>();
    Host* host = nullptr;
    SimulatorView* view = nullptr;
};

} // namespace SimulatorViewTesting
