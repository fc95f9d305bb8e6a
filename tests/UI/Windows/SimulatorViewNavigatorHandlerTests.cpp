// The simulator view's navigator handler: what its drag, wheel, click and focus steps do to the view's camera, the
// project's selection and the selected fixtures, on the view with the drawing stand-in.

#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Objects/Camera.h"
#include "UI/Windows/SimulatorViewNavigatorHandler.h"
#include "UI/Windows/SimulatorViewTesting.h"

#include <cmath>
#include <limits>

namespace
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using UI::Support::NavigationMode;
using UI::Windows::SimulatorView;
using UI::Windows::SimulatorViewNavigatorHandler;
using Pose = Model::Base::Camera::Pose;
using namespace SimulatorViewTesting;

// Radians in one degree. The pose operations and AngleTo work in radians, while the tests state
// their angles in degrees.
constexpr float Degree = 3.14159265358979f / 180.0f;

// The matrix lies column by column, four values each, so column 2 starts at m[8]. For a camera,
// columns 0 to 2 are its axes and column 3, from m[12], its position. The view direction is minus
// column 2.
Vector3f Column(const Matrix4f& m, int column)
{
    return {m.m[column * 4], m.m[column * 4 + 1], m.m[column * 4 + 2]};
}

// Compares all sixteen elements and reports each that differs. A tolerance of 0 demands equal
// values.
void ExpectNear(const Matrix4f& actual, const Matrix4f& expected, float tolerance, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << what << ", element " << i;
}

// A camera 10 m out on +z, level, looking at (0, 1.5, 0).
Pose LevelPose()
{
    // Eye and target are 10 apart, which gives the focal distance of 10 that the step test expects
    // to find unchanged.
    Pose pose;
    pose.LookAt(Vector3f(0, 1.5f, 10), Vector3f(0, 1.5f, 0));
    return pose;
}

// The handler's drag steps beside the pose operations with the angles and distances they stand for.
TEST(SimulatorViewNavigatorHandlerSteps, EachModeTurnsOrMovesByItsScale)
{
    // World units per pixel, given to the handler and to the reference alike: a free flight of 10
    // pixels pans by 10 * 0.02 = 0.2.
    const float units = 0.02f;
    struct Case
    {
        NavigationMode mode;
        float dx, dy;
        void (*reference)(Pose&, float units);
    };
    // Orbiting turns half a degree a pixel, with the sideways sign reversed: dx 10 gives -5
    // degrees, dy 8 gives 4. Looking around turns a quarter of a degree a pixel, with the vertical
    // sign reversed: 8 pixels give 2 or -2 degrees. Free flight pans by pixels times units, with x
    // reversed.
    const Case cases[] = {
        {NavigationMode::Orbit, 10, 0, [](Pose& p, float) { p.Orbit(-5 * Degree, 0); }},
        {NavigationMode::Orbit, 0, 8, [](Pose& p, float) { p.Orbit(0, 4 * Degree); }},
        {NavigationMode::Orbit, -6, -4, [](Pose& p, float) { p.Orbit(3 * Degree, -2 * Degree); }},
        {NavigationMode::LookAround, 8, 0, [](Pose& p, float) { p.LookAround(2 * Degree, 0); }},
        {NavigationMode::LookAround, 0, 8, [](Pose& p, float) { p.LookAround(0, -2 * Degree); }},
        {NavigationMode::FreeFlight, 10, -4, [](Pose& p, float u) { p.Pan(-10 * u, -4 * u); }},
    };
    for (const Case& c : cases)
    {
        Pose expected = LevelPose();
        c.reference(expected, units);
        // Perspective is on to keep axis snapping out of the comparison, as the level pose itself
        // looks along an axis.
        const Pose step =
            SimulatorViewNavigatorHandler::StepPose(LevelPose(), c.mode, c.dx, c.dy, units, /*perspective*/ true);
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " by " << c.dx << "," << c.dy);
        ExpectNear(step.Transformation, expected.Transformation, 1e-5f, "pose");
        EXPECT_EQ(step.FocalDistance, 10.0f);
    }

    // The orbit of 10 pixels sideways: the target stays, the distance too, and the view turns by 5 degrees.
    const Pose orbit = SimulatorViewNavigatorHandler::StepPose(LevelPose(), NavigationMode::Orbit, 10, 0, units, true);
    const Vector3f target = orbit.GetFocalTarget();
    EXPECT_NEAR(target.x, 0.0f, 1e-4f);
    EXPECT_NEAR(target.y, 1.5f, 1e-4f);
    EXPECT_NEAR(target.z, 0.0f, 1e-4f);
    // The camera started on +z looking back, so its z axis was (0, 0, 1). The angle to that vector
    // is therefore the whole turn.
    EXPECT_NEAR(Vector3f::AngleTo(Column(orbit.Transformation, 2), Vector3f(0, 0, 1)), 5 * Degree, 1e-4f);
}

// Snapping to an axis view happens only in parallel views and only within 3.5 degrees.
TEST(SimulatorViewNavigatorHandlerSteps, OrbitSnapsOnlyParallelViewsNearAnAxis)
{
    Pose top = LevelPose();
    top.AlignToYAxis();
    struct Case
    {
        float dy; // half a degree a pixel
        bool perspective;
        bool snapped;
    };
    // At half a degree a pixel, 6 pixels are 3 degrees, inside the limit of 3.5 on either side,
    // and 8 pixels are 4 degrees, outside it. The perspective case turns by the same 3 degrees and
    // keeps them.
    for (const Case c : {Case{6, false, true}, Case{-6, false, true}, Case{6, true, false}, Case{8, false, false}})
    {
        SCOPED_TRACE(testing::Message() << "dy " << c.dy << (c.perspective ? " perspective" : " parallel"));
        const Pose step = SimulatorViewNavigatorHandler::StepPose(top, NavigationMode::Orbit, 0, c.dy, 0.01f,
                                                                  c.perspective);
        // The angle between the two z axes tells how far the view has left the top view: 3 degrees
        // for 6 unsnapped pixels.
        const float off = Vector3f::AngleTo(Column(step.Transformation, 2), Column(top.Transformation, 2));
        if (c.snapped)
            ExpectNear(step.Transformation, top.Transformation, 1e-5f, "snapped to the top view");
        else
            EXPECT_NEAR(off, std::fabs(c.dy) * 0.5f * Degree, 1e-3f);
    }
}

TEST(SimulatorViewNavigatorHandlerSteps, WorldUnitsPerPixel)
{
    TestVenue::Venue venue;
    Model::Base::Camera* camera = venue.view->ViewCamera.Get();
    camera->VerticalFieldOfView.Set(90.0f, false);
    camera->SetFocalDistance(5.0f);
    // At 90 degrees and distance 5 the view is 2 * 5 * tan(45) = 10 units high; over 200 pixels
    // that is 0.05 a pixel.
    EXPECT_NEAR(SimulatorViewNavigatorHandler::WorldUnitsPerPixel(*camera, 200), 0.05f, 1e-6f);
    EXPECT_EQ(SimulatorViewNavigatorHandler::WorldUnitsPerPixel(*camera, 0), 0.0f) << "no height, no movement";
}

// A coordinator handler that counts the ends of gestures and notes the preview flag it saw.
struct EndCounter : UI::Support::ProjectCoordinatorHandler
{
    explicit EndCounter(UI::Support::ProjectCoordinator& coordinator) : coordinator(coordinator) {}
    void HandleNavigationEnded() override
    {
        ++ends;
        // Read inside the callback, because a later look at the flag could not tell whether the
        // preview ended before or after the handlers were told.
        previewAtEnd = coordinator.PreviewActive.load();
    }
    UI::Support::ProjectCoordinator& coordinator;
    // Atomic because the gesture ends on the view's thread while the test reads on its own. The
    // flag starts as true, so a callback that never came cannot pass for a finished preview.
    std::atomic<int> ends{0};
    std::atomic<bool> previewAtEnd{true};
};

// Adds camera and gesture helpers to the view fixture. The camera is read under the document's
// read scope and written through Change, while gestures go through OnViewThread, since the view
// works on a thread of its own.
class GxNavigatorHandler : public GxSimulatorView
{
protected:
    Model::Base::Camera& Camera() { return *venue.view->ViewCamera.Get(); }
    Pose CameraPose()
    {
        // The pose is copied out within the scope, so a test can compare it later without holding
        // the document.
        Model::Base::Document::ReadScope read(venue.project.get());
        return Camera().GetPose();
    }
    void SetCameraPose(const Pose& pose)
    {
        Change([&] { Camera().SetPose(pose); });
    }
    SimulatorViewNavigatorHandler& Handler() { return view->GetNavigatorHandler(); }
    // A whole drag on the view's thread.
    void Drag(NavigationMode mode, std::initializer_list<std::pair<int, int>> steps)
    {
        OnViewThread([&] {
            Handler().BeginNavigation();
            // Each pair is the movement since the previous step, not since the start of the drag;
            // the handler adds the steps up.
            for (const auto& [dx, dy] : steps)
                Handler().Navigate(mode, dx, dy);
            Handler().EndNavigation();
        });
    }
    // The result depends on the camera's current focal distance. Take it before a zoom, as the
    // zoom may change that distance.
    float Units()
    {
        Model::Base::Document::ReadScope read(venue.project.get());
        return SimulatorViewNavigatorHandler::WorldUnitsPerPixel(Camera(), view->GetViewHeight());
    }
};

TEST_F(GxNavigatorHandler, StepsOfADragAddUpAndTheGestureEndsThePreview)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Live));
    EndCounter counter(coordinator);
    coordinator.AddHandler(&counter);
    const Pose start = CameraPose();

    Drag(NavigationMode::Orbit, {{10, 0}});
    const Pose once = CameraPose();
    // Back to the first pose, so that both drags start alike and their results can be compared.
    SetCameraPose(start);
    bool previewDuring = false;
    OnViewThread([&] {
        Handler().BeginNavigation();
        // Sampled between the begin and the first step: beginning the gesture is enough to switch
        // the preview on.
        previewDuring = coordinator.PreviewActive.load();
        Handler().Navigate(NavigationMode::Orbit, 5, 0);
        Handler().Navigate(NavigationMode::Orbit, 5, 0);
        Handler().EndNavigation();
    });
    const Pose twice = CameraPose();
    // The counter is a local object, so it must leave the coordinator before the test ends.
    coordinator.RemoveHandler(&counter);

    ExpectNear(twice.Transformation, once.Transformation, 1e-5f, "two steps of 5 against one of 10");
    // Ten pixels turn by 5 degrees; 4.9 leaves room for rounding. Without this check, two drags
    // that moved nothing would also agree.
    EXPECT_GT(Vector3f::AngleTo(Column(once.Transformation, 2), Column(start.Transformation, 2)), 4.9f * Degree);
    EXPECT_TRUE(previewDuring);
    EXPECT_FALSE(coordinator.PreviewActive.load());
    EXPECT_EQ(counter.ends.load(), 2) << "each drag's end tells the coordinator's handlers";
    EXPECT_FALSE(counter.previewAtEnd.load()) << "the preview is over before the handlers hear of the end";
}

// The camera gets the snapped pose in a wireframe view, while the drag goes on from the unsnapped one.
TEST_F(GxNavigatorHandler, AWireframeViewSnapsTheCameraNotTheSavedPose)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Wireframe));
    Pose top = CameraPose();
    top.AlignToYAxis();
    // The same drag runs in both view types from the same top view, so the type alone accounts for
    // the difference.
    for (const std::int32_t type : {SimulatorView::Wireframe, SimulatorView::Live})
    {
        SCOPED_TRACE(type == SimulatorView::Wireframe ? "wireframe" : "live");
        Change([&] { venue.view->Type.Set(Model::Base::SimulatorView::Types(type), false); });
        SetCameraPose(top);
        Pose saved;
        OnViewThread([&] {
            Handler().BeginNavigation();
            // Six pixels turn by 3 degrees, near enough to the axis to snap.
            Handler().Navigate(NavigationMode::Orbit, 0, 6);
            saved = Handler().GetSavedPose();
            Handler().EndNavigation();
        });
        const float cameraOff = Vector3f::AngleTo(Column(CameraPose().Transformation, 2), Column(top.Transformation, 2));
        const float savedOff = Vector3f::AngleTo(Column(saved.Transformation, 2), Column(top.Transformation, 2));
        // Were the snapped pose saved, each small step would start from the axis again and a slow
        // drag could never leave it.
        EXPECT_NEAR(savedOff, 3 * Degree, 1e-3f) << "the saved pose is never snapped";
        if (type == SimulatorView::Wireframe)
            ExpectNear(CameraPose().Transformation, top.Transformation, 1e-5f, "the camera is on the top view");
        else
            EXPECT_NEAR(cameraOff, 3 * Degree, 1e-3f);
    }
}

TEST_F(GxNavigatorHandler, ZoomMovesAlongTheViewAxisWithinTheFocalRange)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Live));
    const Pose start = CameraPose();
    const Vector3f startEye = Column(start.Transformation, 3);
    const float units = Units();
    struct Case
    {
        NavigationMode mode;
        std::int32_t amount;
        float focalAfter; // expected focal distance
        float moved;      // expected travel of the eye towards the target
    };
    const float f = start.FocalDistance;
    // The amount that would leave a focal distance of 0.05.
    const std::int32_t tooFar = std::int32_t(std::lround((f - 0.05f) / units));
    // Orbit and look-around shorten the focal distance by what the eye travels, so the target
    // stays in place. Free flight keeps the distance and so carries the target along. A negative
    // amount moves the eye back.
    const Case cases[] = {
        {NavigationMode::Orbit, 80, f - 80 * units, 80 * units},
        {NavigationMode::Orbit, -80, f + 80 * units, -80 * units},
        {NavigationMode::LookAround, 40, f - 40 * units, 40 * units},
        {NavigationMode::FreeFlight, 80, f, 80 * units},
        {NavigationMode::Orbit, tooFar, f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " amount " << c.amount);
        // Each case starts from the same pose, as the expected values are all derived from its
        // focal distance and units.
        SetCameraPose(start);
        OnViewThread([&] {
            Handler().BeginZoom();
            Handler().Zoom(c.mode, c.amount);
            Handler().EndZoom();
        });
        const Pose after = CameraPose();
        EXPECT_NEAR(after.FocalDistance, c.focalAfter, 1e-3f);
        const Vector3f eye = Column(after.Transformation, 3);
        const Vector3f forward = -Column(start.Transformation, 2);
        // The dot product gives the signed travel along the view. The length below must match its
        // size, which rules out any sideways part.
        EXPECT_NEAR((eye - startEye).Dot(forward), c.moved, 1e-3f);
        EXPECT_NEAR((eye - startEye).Length(), std::fabs(c.moved), 1e-3f) << "only along the axis";
        EXPECT_FALSE(coordinator.PreviewActive.load());
    }
}

// The wheel at a point: the plain zoom unless "ZoomToCursor" is on; then the eye heads for the pointer.
TEST_F(GxNavigatorHandler, ZoomAtThePointer)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Live, 400, 300));
    const Pose start = CameraPose();
    const Vector3f startEye = Column(start.Transformation, 3);
    const Vector3f target = start.GetFocalTarget();
    const Vector3f side = Column(start.Transformation, 0);
    const float units = Units();
    struct Case
    {
        bool toCursor;
        std::int32_t x, y;
        float sideways; // sign of the eye's travel along the camera's x axis (0: none)
    };
    // In a view of 400 by 300, (200, 150) is the centre, where zooming to the cursor equals the
    // plain zoom. At x = 350 the eye must drift to the camera's right, at x = 50 to its left. The
    // first case has its pointer off centre too, but the switch is off, so the position must not
    // matter.
    for (const Case c : {Case{false, 350, 150, 0}, Case{true, 200, 150, 0}, Case{true, 350, 150, 1},
                         Case{true, 50, 150, -1}})
    {
        SCOPED_TRACE(testing::Message() << (c.toCursor ? "to the cursor at " : "plain at ") << c.x << "," << c.y);
        zoomToCursor = c.toCursor;
        SetCameraPose(start);
        OnViewThread([&] {
            Handler().BeginZoom();
            Handler().ZoomAtPoint(NavigationMode::Orbit, c.x, c.y, 80);
            Handler().EndZoom();
        });
        const Pose after = CameraPose();
        const Vector3f travel = Column(after.Transformation, 3) - startEye;
        // Only the three axis columns are compared; column 3, the position, is meant to change.
        for (int axis = 0; axis < 3; ++axis)
            for (int row = 0; row < 3; ++row)
                EXPECT_NEAR(after.Transformation.m[axis * 4 + row], start.Transformation.m[axis * 4 + row], 1e-5f)
                    << "the orientation stays";
        // The pointer alters the direction of the travel but not its length, which stays 80 steps.
        EXPECT_NEAR(travel.Length(), 80 * units, 1e-3f);
        if (c.sideways == 0)
        {
            EXPECT_NEAR(travel.Dot(side), 0.0f, 1e-4f);
            EXPECT_NEAR(after.FocalDistance, start.FocalDistance - 80 * units, 1e-3f);
            const Vector3f newTarget = after.GetFocalTarget();
            EXPECT_NEAR((newTarget - target).Length(), 0.0f, 1e-3f) << "the target stays";
        }
        else
            EXPECT_GT(travel.Dot(side) * c.sideways, 0.01f * units);
    }
    zoomToCursor = false;
}

// A step that is not a number is refused by the camera: nothing moves.
TEST_F(GxNavigatorHandler, ANaNStepLeavesTheCamera)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Live));
    // A field of view that is not a number makes the units per pixel the same. Free flight is used
    // because its pan is scaled by those units, while orbiting goes by angles alone.
    Change([&] { Camera().VerticalFieldOfView.Set(std::numeric_limits<float>::quiet_NaN(), false); });
    const Pose start = CameraPose();
    Drag(NavigationMode::FreeFlight, {{10, 10}});
    const Pose after = CameraPose();
    // Exact equality is meant: the pose must be untouched. It also catches a leaked NaN, which
    // equals nothing.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after.Transformation.m[i], start.Transformation.m[i]);
    EXPECT_EQ(after.FocalDistance, start.FocalDistance);
}

TEST_F(GxNavigatorHandler, ClicksAndBandsChangeTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Wireframe));
    using Nodes = std::vector<Model::Base::DocumentNode*>;
    Model::Base::Selectable* box = venue.box;
    Model::Base::Selectable* wall = venue.wall;
    struct Case
    {
        const char* what;
        Nodes hits;
        std::int32_t mode;
        bool band;
        bool boxBefore, wallBefore;
        bool result, boxAfter, wallAfter;
    };
    const Case cases[] = {
        {"a click on empty space clears", {}, 0, false, true, true, false, false, false},
        {"a click on the box selects it alone", {box}, 0, false, false, true, true, true, false},
        {"Shift adds", {wall}, 2, false, true, false, true, true, true},
        {"Ctrl toggles", {box}, 3, false, true, true, true, false, true},
        {"a band over both selects both", {box, wall}, 0, true, false, false, true, true, true},
        {"a Shift band over nothing keeps the selection", {}, 2, true, true, false, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Change([&] {
            box->SetSelected(c.boxBefore);
            wall->SetSelected(c.wallBefore);
        });
        {
            // The record is shared with the drawing on the view's side, so its hits are changed
            // under its lock.
            std::lock_guard<std::mutex> hold(record->lock);
            record->hits = c.hits;
        }
        // Starts as the opposite of what is expected, so that the check fails if the call on the
        // view's thread never sets it.
        bool result = !c.result;
        OnViewThread([&] {
            // A band passes two different corners, a click the same point twice.
            result = c.band ? Handler().SelectInRectangle(10, 10, 300, 200, c.mode, 1)
                            : Handler().SelectInRectangle(100, 80, 100, 80, c.mode, 0);
        });
        EXPECT_EQ(result, c.result);
        Model::Base::Document::ReadScope read(venue.project.get());
        EXPECT_EQ(box->IsSelected(), c.boxAfter);
        EXPECT_EQ(wall->IsSelected(), c.wallAfter);
    }
}

TEST_F(GxNavigatorHandler, OnlyLiveAndSolidCustomViewsFocus)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Wireframe));
    struct Case
    {
        std::int32_t type, faceStyle;
        bool focuses;
    };
    // Type 2 focuses even with face style 0 and type 3 only with face style 1; types 0 and 1
    // refuse even with style 1.
    for (const Case c : {Case{0, 1, false}, Case{1, 1, false}, Case{2, 0, true}, Case{3, 1, true}, Case{3, 0, false}})
    {
        Change([&] {
            venue.view->Type.Set(Model::Base::SimulatorView::Types(c.type), false);
            venue.view->ViewValue3.Set(c.faceStyle, false);
        });
        bool focuses = !c.focuses;
        OnViewThread([&] {
            // EndFocus belongs only to a focus that was accepted; after a refusal there is no
            // gesture to end.
            focuses = Handler().BeginFocus();
            if (focuses)
                Handler().EndFocus();
        });
        EXPECT_EQ(focuses, c.focuses) << "type " << c.type << ", face style " << c.faceStyle;
    }
}

// Focusing aims the selected fixture at the point under the pointer; only the first step of a gesture records
// the turn for undo, and points outside the view or over the background do nothing.
TEST_F(GxNavigatorHandler, FocusingAimsTheSelectedFixture)
{
    Model::Base::LightingFixture* fixture =
        Model::Base::LightingFixture::Create(venue.project.get(), Model::Base::LightingFixture::FixedFixture);
    ASSERT_NE(fixture, nullptr);
    *fixture->Transformation.GetValuePointer() = Matrix4f::Translation(0, 3, 0);
    // Added before the view opens and without undo, so that setting up leaves no step in the
    // history the test counts.
    venue.project->Objects.AddWithoutUndo(fixture);
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Live));
    Change([&] { fixture->SetSelected(true); });
    // The lambda returns the matrix by value, copied within the read scope, so the placements
    // before and after a step can be compared later.
    auto placement = [&] {
        Model::Base::Document::ReadScope read(venue.project.get());
        return fixture->Transformation.Get();
    };
    auto undoSteps = [&] { return venue.project->GetUndo().GetUndoStepCount(); };
    const Matrix4f start = placement();
    {
        // A miss stands for the background. The point is filled in all the same, so a handler that
        // ignored the miss would turn the fixture and be noticed.
        std::lock_guard<std::mutex> hold(record->lock);
        record->depthHit = false;
        record->depthPoint = Vector3f(-2, 0, 0);
    }
    // The points lie just past the left, bottom and right edges: x = 400 and y = 300 are already
    // outside a view of 400 by 300. The gesture begun here stays open over the following calls
    // until EndFocus.
    OnViewThread([&] {
        ASSERT_TRUE(Handler().BeginFocus());
        Handler().FocusAtPoint(-1, 10);
        Handler().FocusAtPoint(10, 300);
        Handler().FocusAtPoint(400, 10);
    });
    EXPECT_EQ(record->depthReads.load(), 0) << "points outside the view read nothing";
    OnViewThread([&] { Handler().FocusAtPoint(100, 100); });
    EXPECT_EQ(record->depthReads.load(), 1);
    ExpectNear(placement(), start, 0, "the background aims nothing");

    {
        std::lock_guard<std::mutex> hold(record->lock);
        record->depthHit = true;
    }
    // Counted after the step over the background, so that only steps that aim are compared.
    const std::size_t before = undoSteps();
    // The first step of the gesture that finds a surface. The misses before it must not have used
    // up the one undo record.
    OnViewThread([&] { Handler().FocusAtPoint(100, 100); });
    const Matrix4f first = placement();
    const std::size_t afterFirst = undoSteps();
    {
        std::lock_guard<std::mutex> hold(record->lock);
        // A new point in the same gesture, so the next step has to turn the fixture again without
        // adding to the history.
        record->depthPoint = Vector3f(2, 0, -4);
    }
    OnViewThread([&] {
        Handler().FocusAtPoint(120, 100);
        Handler().EndFocus();
    });
    const Matrix4f second = placement();
    EXPECT_GT(afterFirst, before) << "the first step records the turn";
    EXPECT_EQ(undoSteps(), afterFirst) << "later steps of the gesture record nothing";
    // m[8] and m[10] are the x and z parts of the fixture's z axis. The sum of their changes shows
    // a turn whichever way it went.
    EXPECT_GT(std::fabs(first.m[8] - start.m[8]) + std::fabs(first.m[10] - start.m[10]), 1e-3f) << "aimed";
    EXPECT_GT(std::fabs(second.m[8] - first.m[8]) + std::fabs(second.m[10] - first.m[10]), 1e-3f) << "aimed again";
    // The fixture's beam axis points from the fixture towards the second point.
    const Vector3f position(second.m[12], second.m[13], second.m[14]);
    const Vector3f towards = (Vector3f(2, 0, -4) - position).GetNormalized();
    // Takes the best match among the three axes, with the sign dropped, so the check does not
    // depend on which axis carries the beam. Above 0.99 means within about 8 degrees.
    const float along = std::max({std::fabs(Column(second, 0).Dot(towards)), std::fabs(Column(second, 1).Dot(towards)),
                                  std::fabs(Column(second, 2).Dot(towards))});
    EXPECT_GT(along, 0.99f);
}

TEST_F(GxNavigatorHandler, PaperOnOrOffRefreshesTheExtentAndRedraws)
{
    ASSERT_NO_FATAL_FAILURE(Open(SimulatorView::Plot));
    Change([&] {
        venue.view->DisplaySwitch.Set(true, true);
        venue.truss->SetSelected(true);
    });
    // Lets the ticks caused by the changes above run first, so that their repaints are not
    // mistaken for the handler's.
    LetTicksPass();
    for (const bool on : {true, false})
    {
        SCOPED_TRACE(on ? "on" : "off");
        bool requested = false, shown = false;
        // All steps run in one call on the view's thread, so no tick of the view comes between the
        // handler's work and the two readings.
        OnViewThread([&] {
            // The navigator's indicator is cleared first: only the handler's refresh brings it back.
            view->GetNavigator()->ClearSelection(0);
            // The tick follows the clearing and precedes the handler, so that a repaint still
            // pending is dealt with before the handler asks for its own.
            view->OnTick();
            Handler().SetPaperVisible(on);
            requested = view->IsRepaintRequested();
            shown = view->GetNavigator()->HasSelection();
        });
        EXPECT_TRUE(requested);
        EXPECT_TRUE(shown);
    }
}

} // namespace
