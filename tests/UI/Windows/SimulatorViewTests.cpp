// The simulator view window on the headless display with the GPU test device, its project drawn by a stand-in that
// notes what each frame and pick was asked (the viewport renderer has tests of its own): when frames come, which
// document changes from another thread reach the view, the pane's place, the view's axes, picking and what the
// navigator is told of the selection, and the refused drags.

#include "UI/Windows/SimulatorViewTesting.h"

namespace
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using TestSupport::WaitFor;
using UI::Windows::SimulatorView;
namespace Native = Platform::Windowing;

using namespace SimulatorViewTesting;

TEST_F(GxSimulatorView, ALiveViewDrawsEveryTickUntilItTurnsWireframe)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Live));
    EXPECT_TRUE(record->live) << "the drawing is told the view is live";
    const std::size_t before = SettledFrameCount();
    LetTicksPass();
    EXPECT_GT(record->FrameCount(), before + 2) << "frames keep coming with nothing changed";
    EXPECT_EQ(record->Last().modelSpace, SimulatorView::Live);

    Change([&] { venue.view->Type.Set(Model::Base::SimulatorView::Types(SimulatorView::Wireframe), true); });
    const std::size_t settled = SettledFrameCount();
    EXPECT_FALSE(record->live);
    EXPECT_EQ(record->Last().modelSpace, SimulatorView::Wireframe) << "the change itself is drawn";
    LetTicksPass();
    EXPECT_EQ(record->FrameCount(), settled) << "a wireframe view draws only when asked";

    view->RequestRepaint();
    EXPECT_TRUE(WaitFor([&] { return record->FrameCount() > settled; }));
    LetTicksPass();
    EXPECT_EQ(record->FrameCount(), settled + 1) << "one request, one frame";
}

// The trackpad setting adds a creation flag that means nothing here: the view is made and draws as without it.
TEST_F(GxSimulatorView, TheTrackpadSettingChangesNothing)
{
    trackpadSetting = true;
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Wireframe));
    EXPECT_NE(view->GetFlags() & SimulatorView::TrackpadFlag, 0u);
    SettledFrameCount();
    EXPECT_EQ(record->Last().width, 400);
}

TEST_F(GxSimulatorView, FrameSizeOverlayAndAnEmptyView)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Wireframe, 320, 200));
    SettledFrameCount();
    const Record::Frame frame = record->Last();
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 200);
    EXPECT_EQ(frame.quality, 2) << "the project's quality";
    // Four draws of the overlay's buffer: the indicator (nothing selected), the title block (none in a wireframe
    // view), the overlay with the view cube, the widgets with the view strip.
    ASSERT_EQ(frame.primitives.size(), 4u);
    EXPECT_EQ(frame.primitives[0], 0u);
    EXPECT_EQ(frame.primitives[1], 0u);
    EXPECT_GT(frame.primitives[2], 0u);
    EXPECT_GT(frame.primitives[3], 0u);
    EXPECT_NEAR(venue.view->ViewCamera.Get()->GetViewAspect(), 1.6f, 1e-5f);

    // No height: the camera's aspect is 1 and nothing is drawn, however often asked.
    Resize(320, 0);
    const std::size_t before = SettledFrameCount();
    view->RequestRepaint();
    LetTicksPass();
    EXPECT_EQ(record->FrameCount(), before);
    EXPECT_EQ(venue.view->ViewCamera.Get()->GetViewAspect(), 1.0f);
}

// The title block of a live view: shown by the view's switch or because the main window always shows it.
TEST_F(GxSimulatorView, TheTitleBlockOfALiveView)
{
    venue.project->ProjectName.Set(Core::Types::String(u"Arena"), false);
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Live));
    struct Case
    {
        bool viewSwitch, alwaysShow, shown;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}})
    {
        Change([&] { venue.view->ProjectInformation.Set(c.viewSwitch, true); });
        OnViewThread([&] { view->AlwaysShowProjectInformation = c.alwaysShow; });
        SettledFrameCount();
        const Record::Frame frame = record->Last();
        ASSERT_EQ(frame.primitives.size(), 4u);
        EXPECT_EQ(frame.primitives[1] > 0, c.shown) << c.viewSwitch << " " << c.alwaysShow;
    }
}

// The grid of a plan view, and a swing that keeps the view a plan until the camera turns away by more than a degree
// (checked while a selection is shown).
TEST_F(GxSimulatorView, GridInPlanViewsAndTheSwing)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Wireframe));
    Model::Base::Camera* camera = venue.view->ViewCamera.Get();
    // A parallel view from the front, turned by 30 degrees: no plan view.
    const Matrix4f turned = Matrix4f::RotationY(30.0f * 3.14159265f / 180.0f) * Matrix4f::Translation(0, 1.5f, 10);
    Change([&] {
        venue.truss->SetSelected(true);
        camera->Transformation.Set(turned, true);
    });
    SettledFrameCount();
    EXPECT_FALSE(record->Last().grid) << "a turned view is no plan view";

    const Vector3f looking(-turned.m[8], -turned.m[9], -turned.m[10]);
    OnViewThread([&] { view->SetSwing(looking); });
    SettledFrameCount();
    EXPECT_TRUE(record->Last().grid) << "a swung view draws as a plan";
    EXPECT_FALSE(record->Last().axes) << "without the grid's axes";

    struct Case
    {
        float degrees;
        bool kept;
    };
    for (const Case c : {Case{0.5f, true}, Case{2.0f, false}})
    {
        OnViewThread([&] { view->SetSwing(looking); });
        Change([&] {
            camera->Transformation.Set(Matrix4f::RotationY(c.degrees * 3.14159265f / 180.0f) * turned, true);
        });
        LetTicksPass();
        bool swing = false;
        OnViewThread([&] { swing = view->IsSwingActive(); });
        EXPECT_EQ(swing, c.kept) << c.degrees << " degrees";
    }
}

// Changes made on another thread: the camera's while a navigation previews (nothing), geometry while it previews
// (a frame only with live updates), and geometry in views of each render mode (each through its own trigger).
TEST_F(GxSimulatorView, WhatTheChangesOfOtherThreadsRedraw)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Wireframe));
    Model::Base::Camera* camera = venue.view->ViewCamera.Get();
    const Matrix4f placement = camera->Transformation.Get();
    struct Case
    {
        const char* what;
        std::int32_t type;
        bool preview;
        bool liveUpdates;
        std::function<void(TestVenue::Venue&)> change;
        bool redrawn;
    };
    auto moveCamera = [placement](TestVenue::Venue& v) {
        Matrix4f moved = placement;
        moved.m[12] += 0.5f;
        v.view->ViewCamera.Get()->Transformation.Set(moved, true);
    };
    auto moveBox = [](TestVenue::Venue& v) {
        Matrix4f moved = v.box->Transformation.Get();
        moved.m[12] += 0.5f;
        v.box->Transformation.Set(moved, true);
    };
    // A new unit number changes what a plot draws, not the geometry.
    int units = 0;
    auto renumber = [&units](TestVenue::Venue& v) {
        v.box->Unit.Set(Core::Types::String::FromUtf8(std::to_string(++units)), true);
    };
    const Case cases[] = {
        {"camera", 0, false, false, moveCamera, true},
        {"camera while previewing", 0, true, false, moveCamera, false},
        {"geometry", 0, false, false, moveBox, true},
        {"geometry while previewing", 0, true, false, moveBox, false},
        {"geometry while previewing, live updates", 0, true, true, moveBox, true},
        {"plot drawing in a wireframe view", 0, false, false, renumber, false},
        {"plot drawing in a plot view", 1, false, false, renumber, true},
        {"geometry in a plot view", 1, false, false, moveBox, true},
    };
    for (const Case& c : cases)
    {
        Change([&] { venue.view->Type.Set(Model::Base::SimulatorView::Types(c.type), true); });
        coordinator.PreviewActive = c.preview;
        liveUpdates = c.liveUpdates;
        const std::size_t before = SettledFrameCount();
        std::thread other([&] { Change([&] { c.change(venue); }); });
        other.join();
        LetTicksPass();
        EXPECT_EQ(record->FrameCount() > before, c.redrawn) << c.what;
    }
    coordinator.PreviewActive = false;
}

TEST_F(GxSimulatorView, TheEndOfANavigationUpdatesTheExtentOfTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Wireframe));
    Change([&] { venue.truss->SetSelected(true); });
    LetTicksPass();
    bool shown = false;
    OnViewThread([&] { shown = view->GetNavigator()->HasSelection(); });
    ASSERT_TRUE(shown);
    // The box moves during a navigation: the indicator stays until the navigation ends.
    coordinator.PreviewActive = true;
    Vector3f before;
    OnViewThread([&] { before = view->GetNavigator()->GetSelectionMin(); });
    Change([&] {
        Matrix4f moved = venue.truss->Transformation.Get();
        moved.m[12] += 3.0f;
        venue.truss->Transformation.Set(moved, true);
    });
    LetTicksPass();
    Vector3f during;
    OnViewThread([&] { during = view->GetNavigator()->GetSelectionMin(); });
    EXPECT_EQ(during.x, before.x);
    coordinator.NotifyNavigationEnded();
    LetTicksPass();
    Vector3f after;
    OnViewThread([&] { after = view->GetNavigator()->GetSelectionMin(); });
    EXPECT_NEAR(after.x, before.x + 3.0f, 1e-3f);
}

// What the navigator is told of the selection: nothing without one, the indicator with the editing buttons, the
// control button for fixtures in live views only (a truss gives the selection its box), the paper button in plan plot views, no indicator with the view's
// selection navigator off.
TEST_F(GxSimulatorView, TheSelectionsExtentAndButtons)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Live));
    struct Case
    {
        const char* what;
        std::int32_t type;
        bool truss, fixture, navigator;
        bool shown;
        std::uint32_t flags; // when shown
    };
    const std::uint32_t editing = SimulatorView::SelectionEditing;
    const Case cases[] = {
        {"nothing selected", 2, false, false, true, false, 0},
        {"a truss in a live view", 2, true, false, true, true, editing},
        {"a truss and a fixture in a live view", 2, true, true, true, true,
         editing | SimulatorView::SelectionFixtureControl},
        {"a truss and a fixture in a wireframe view", 0, true, true, true, true, editing},
        {"a truss in a plot view from the front", 1, true, false, true, true, editing | SimulatorView::SelectionPaper},
        {"the navigator switched off", 2, true, false, false, false, 0},
    };
    Model::Base::Camera* camera = venue.view->ViewCamera.Get();
    for (const Case& c : cases)
    {
        Change([&] {
            venue.view->Type.Set(Model::Base::SimulatorView::Types(c.type), true);
            venue.view->DisplaySwitch.Set(c.navigator, true);
            venue.truss->SetSelected(c.truss);
            venue.fixture->SetSelected(c.fixture);
            // The view's camera looks straight along -z: a front view.
            camera->Transformation.Set(Matrix4f::Translation(0, 1.5f, 10), true);
        });
        LetTicksPass();
        bool shown = false;
        std::uint32_t flags = 0;
        OnViewThread([&] {
            shown = view->GetNavigator()->HasSelection();
            flags = view->GetNavigator()->GetSelectionFlags();
        });
        EXPECT_EQ(shown, c.shown) << c.what;
        if (c.shown)
        {
            EXPECT_EQ(flags & ~SimulatorView::SelectionFocusing, c.flags) << c.what << std::hex << " " << flags;
        }
    }
}

TEST_F(GxSimulatorView, AClickPicksAPointAndAnyDragARectangle)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Wireframe));
    struct Case
    {
        std::int32_t x0, y0, x1, y1;
        bool point;
    };
    for (const Case c : {Case{100, 80, 100, 80, true}, Case{100, 80, 101, 80, false}, Case{100, 80, 100, 81, false},
                         Case{300, 200, 10, 20, false}})
    {
        UI::Support::ObjectSet* set = nullptr;
        Matrix4f matrix;
        OnViewThread([&] { set = view->PickObjects(c.x0, c.y0, c.x1, c.y1, &matrix); });
        EXPECT_NE(set, nullptr);
        std::lock_guard<std::mutex> hold(record->lock);
        ASSERT_FALSE(record->picks.empty());
        const Record::Pick pick = record->picks.back();
        EXPECT_EQ(pick.point, c.point) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        EXPECT_EQ(pick.corners[0], float(c.x0));
        EXPECT_EQ(pick.corners[1], float(c.y0));
        if (!c.point)
        {
            EXPECT_EQ(pick.corners[2], float(c.x1));
            EXPECT_EQ(pick.corners[3], float(c.y1));
        }
        EXPECT_NE(matrix, Matrix4f()) << "the pick's view-projection";
    }
}

// A pointer movement in world units, u = tan(fov / 2) x 2 x focal distance / height per pixel, by the view's axis.
TEST_F(GxSimulatorView, APointerMovementInWorldUnitsByTheViewsAxis)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Wireframe, 400, 300));
    Model::Base::Camera* camera = venue.view->ViewCamera.Get();
    const float u = std::tan(45.0f / 2.0f * 3.14159265f / 180.0f) * 2.0f * camera->GetFocalDistance() / 300.0f;
    const float quarter = 3.14159265f / 2.0f;
    struct Case
    {
        const char* what;
        Matrix4f placement;
        Vector3f expected; // for (10, 20)
    };
    const Case cases[] = {
        // Straight down: pointer down is +z.
        {"top", Matrix4f::RotationX(-quarter) * Matrix4f::Translation(0, 10, 0), {10 * u, 0, 20 * u}},
        {"front", Matrix4f::Translation(0, 1.5f, 10), {10 * u, -20 * u, 0}},
        {"side", Matrix4f::RotationY(-quarter) * Matrix4f::Translation(-10, 1.5f, 0), {0, -20 * u, 10 * u}},
    };
    for (const Case& c : cases)
    {
        Change([&] { camera->Transformation.Set(c.placement, true); });
        Vector3f moved;
        OnViewThread([&] { moved = view->ScreenDeltaToWorld(10, 20); });
        EXPECT_NEAR(moved.x, c.expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(moved.y, c.expected.y, 1e-4f) << c.what;
        EXPECT_NEAR(moved.z, c.expected.z, 1e-4f) << c.what;
    }
}

TEST_F(GxSimulatorView, ADragIsRefusedAndLeavesNoHighlight)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Wireframe));
    Change([&] {
        venue.box->Highlighted.Set(true, false);
        venue.truss->Highlighted.Set(true, false);
    });
    Core::Windows::DragAndDrop drag(0x53656C73);
    int effect = -1;
    OnViewThread([&] {
        effect = view->OnDragOver(&drag, 10, 10);
        view->OnDragLeave();
    });
    EXPECT_EQ(effect, Core::Windows::DragEffects::Refused);
    EXPECT_FALSE(venue.box->IsHighlighted());
    EXPECT_FALSE(venue.truss->IsHighlighted());
}

// Two threads change the document while the live view draws every tick and its posted calls run: the camera and the
// selection from one, geometry and highlights from the other, with a navigation preview switched on and off between.
// What they fire only sets the view's request or posts; the view goes on drawing and ends cleanly.
TEST_F(GxSimulatorView, ChangesFromOtherThreadsWhileTheViewDraws)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Live));
    Model::Base::Camera* camera = venue.view->ViewCamera.Get();
    const Matrix4f placement = camera->Transformation.Get();
    std::atomic<bool> stop{false};
    std::thread cameraAndSelection([&] {
        for (int i = 0; !stop && i < 400; ++i)
        {
            Change([&] {
                Matrix4f moved = placement;
                moved.m[12] = float(i % 7) * 0.1f;
                camera->Transformation.Set(moved, true);
                venue.truss->SetSelected(i % 2 == 0);
            });
            coordinator.PreviewActive = i % 3 == 0;
        }
    });
    std::thread geometry([&] {
        for (int i = 0; !stop && i < 400; ++i)
            Change([&] {
                Matrix4f moved = venue.box->Transformation.Get();
                moved.m[13] = float(i % 5) * 0.1f;
                venue.box->Transformation.Set(moved, true);
                venue.box->Highlighted.Set(i % 2 == 0, false);
            });
    });
    cameraAndSelection.join();
    geometry.join();
    coordinator.PreviewActive = false;
    const std::size_t before = SettledFrameCount();
    LetTicksPass();
    EXPECT_GT(record->FrameCount(), before) << "the live view still draws";
    // The last selection is shown once the posted calls have run.
    bool shown = false;
    OnViewThread([&] { shown = view->GetNavigator()->HasSelection(); });
    EXPECT_EQ(shown, venue.truss->IsSelected());
}

// A still of the view through the viewport renderer into an image of its own size: the venue's wall, box and
// floor where the camera sees them, in the layers' screen colours; an empty image is left as it is.
TEST_F(GxSimulatorView, AStillRenderFillsTheImage)
{
    realDrawing = true;
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Wireframe, 200, 150));
    const std::uint32_t width = 320, height = 240;
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(width, height, true));
    std::fill(image->GetPixels(), image->GetPixels() + width * height, 0x12345678u);
    UI::Gx::RenderingContext context(0, 0, std::int32_t(width), std::int32_t(height), 1.0f, 4.0f / 3.0f);
    context.SetFromView(*venue.view, *venue.project);
    const UI::Gx::CameraView camera(*venue.view->ViewCamera.Get());
    OnViewThread([&] { view->RenderToImage(context, camera, *image); });
    if (const char* keep = std::getenv("SHOWDECK_KEEP_PICTURES"))
    {
        EXPECT_TRUE(image->Save(Core::Types::String::FromUtf8(std::string(keep) + "/view-still.png")));
    }
    auto at = [&](std::uint32_t x, std::uint32_t y) { return image->GetPixels()[std::size_t(y) * width + x] & 0xFFFFFFu; };
    int red = 0, blue = 0, untouched = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const std::uint32_t p = at(x, y);
            const int r = int(p >> 16), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            red += r > 150 && g < 90 && b < 90 ? 1 : 0;
            blue += b > 150 && r < 90 ? 1 : 0;
            untouched += p == 0x345678u ? 1 : 0;
        }
    EXPECT_EQ(untouched, 0) << "every pixel comes from the still";
    EXPECT_GT(red, 20) << "the box";
    EXPECT_GT(blue, 20) << "the wall";
    // The box stands left of the middle.
    int leftRed = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width / 2; ++x)
        {
            const std::uint32_t p = at(x, y);
            leftRed += int(p >> 16) > 150 && int((p >> 8) & 0xFF) < 90 && int(p & 0xFF) < 90 ? 1 : 0;
        }
    EXPECT_EQ(leftRed, red);

    Core::Types::Ref<Core::Imaging::Image> empty(Core::Imaging::Image::Create(0, 0, true));
    OnViewThread([&] { view->RenderToImage(context, camera, *empty); });
    EXPECT_EQ(empty->GetWidth(), 0u);
}

// A camera that gives no view draws and picks nothing; the view goes on once the camera is sound again.
TEST_F(GxSimulatorView, ADegenerateCameraDrawsNothingAndTheViewGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Live));
    Model::Base::Camera* camera = venue.view->ViewCamera.Get();
    const Matrix4f placement = camera->Transformation.Get();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix4f notANumber = placement;
    notANumber.m[13] = nan;
    Matrix4f flat = placement;
    flat.m[8] = flat.m[9] = flat.m[10] = 0.0f;
    struct Case
    {
        const char* what;
        Matrix4f placement;
        float fieldOfView;
    };
    for (const Case& c : {Case{"a position that is not a number", notANumber, 45.0f},
                          Case{"no z axis", flat, 45.0f}, Case{"no field of view", placement, 0.0f},
                          Case{"a field of view of 180 degrees", placement, 180.0f}})
    {
        Change([&] {
            camera->Transformation.Set(c.placement, true);
            camera->VerticalFieldOfView.Set(c.fieldOfView, true);
        });
        const std::size_t before = SettledFrameCount();
        LetTicksPass();
        EXPECT_EQ(record->FrameCount(), before) << c.what;
        bool picked = true;
        OnViewThread([&] { picked = view->PickObjects(10, 10, 10, 10) != nullptr; });
        EXPECT_FALSE(picked) << c.what;
        {
            std::lock_guard<std::mutex> hold(record->lock);
            EXPECT_TRUE(record->picks.empty()) << c.what;
        }

        Change([&] {
            camera->Transformation.Set(placement, true);
            camera->VerticalFieldOfView.Set(45.0f, true);
        });
        EXPECT_TRUE(WaitFor([&] { return record->FrameCount() > before; })) << "drawn again after " << c.what;
    }
}

// The fixture control pane's place: left 0, top round(80 s), right width - round(150 s) - 1, bottom height - 1.
TEST(SimulatorViewPane, SpansTheViewBelowItsTopAndLeftOfTheStrip)
{
    struct Case
    {
        float scale;
        int top, rightInset;
    };
    for (const Case c : {Case{1.0f, 80, 151}, Case{1.5f, 120, 226}, Case{1.25f, 100, 189}})
    {
        const Core::Types::Composite::Rectangle bounds = SimulatorView::ComputePaneBounds(1000, 700, c.scale);
        EXPECT_EQ(bounds.Left, 0) << c.scale;
        EXPECT_EQ(bounds.Top, c.top) << c.scale;
        EXPECT_EQ(bounds.Right, 1000 - c.rightInset) << c.scale;
        EXPECT_EQ(bounds.Bottom, 699) << c.scale;
    }
}

// Render mode and projection of a view node by its type and custom values (face style, model space, projection).
TEST(SimulatorViewModes, RenderModeAndPerspective)
{
    struct Case
    {
        std::int32_t type, projection, faceStyle, modelSpace;
        std::int32_t mode;
        bool perspective;
    };
    const Case cases[] = {
        {0, 0, 1, 0, SimulatorView::Wireframe, false}, {1, 0, 1, 0, SimulatorView::Plot, false},
        {2, 0, 1, 0, SimulatorView::Live, true},       {3, 0, 0, 0, SimulatorView::Wireframe, false},
        {3, 0, 0, 1, SimulatorView::Plot, false},      {3, 0, 0, 2, SimulatorView::Live, false},
        {3, 0, 1, 2, SimulatorView::Live, true},       {3, 1, 0, 1, SimulatorView::Plot, true},
        {3, 0, 1, 7, SimulatorView::Wireframe, false},
    };
    TestVenue::Venue venue;
    for (const Case& c : cases)
    {
        venue.view->Type.Set(Model::Base::SimulatorView::Types(c.type), false);
        venue.view->ViewValue2.Set(c.projection, false);
        venue.view->ViewValue3.Set(c.faceStyle, false);
        venue.view->Projection.Set(c.modelSpace, false);
        EXPECT_EQ(SimulatorView::GetRenderMode(*venue.view), c.mode) << c.type << " " << c.modelSpace;
        EXPECT_EQ(SimulatorView::IsPerspective(*venue.view), c.perspective)
            << c.type << " " << c.projection << " " << c.faceStyle << " " << c.modelSpace;
    }
}

} // namespace
