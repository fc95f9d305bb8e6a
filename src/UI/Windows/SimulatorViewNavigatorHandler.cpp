/*
 * Turns the gestures of a view's navigator into document changes: camera moves, selection from a
 * pick, and focusing at a scene point. A camera drag starts with BeginNavigation, which stores the
 * pose that every Navigate step then builds on; a zoom works from the camera's current values
 * instead. Both kinds of gesture raise the coordinator's preview flag at the start and notify the
 * coordinator at the end. Picks and scene reads finish before a change scope opens, because the
 * view takes the render lock before the document's lock.
 */
#include "UI/Windows/SimulatorViewNavigatorHandler.h"

#include "Core/Types/Ref.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Model/Base/Selection/Selection.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/Operations/FocusOperation.h"
#include "UI/Support/ConsoleLink.h"
#include "UI/Support/Primitives/ObjectSet.h"
#include "UI/Support/ProjectCoordinator.h"
#include "UI/Windows/SimulatorView.h"

#include <cmath>
#include <vector>

namespace UI::Windows
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using UI::Support::NavigationMode;

namespace
{

constexpr float DegreesToRadians = 3.14159265358979f / 180.0f;
// Compared with the node's Type in CanFocus. This constant is separate from SimulatorView::Live,
// so changing one does not change the other.
constexpr std::int32_t Live = 2;
constexpr std::int32_t Custom = 3;

} // namespace

// Divides the visible height of the focal plane by the pixel height. A 90 degree field of view at
// focal distance 10 shows 20 units, so 1000 pixels give 0.02 units per pixel.
float SimulatorViewNavigatorHandler::WorldUnitsPerPixel(const Model::Base::Camera& camera, std::uint32_t viewHeight)
{
    // The view's height is zero until it has been sized; returning 0 avoids the division and makes
    // pans and zooms zero-length.
    if (viewHeight == 0)
        return 0.0f;
    const float radians = camera.VerticalFieldOfView.Get() * DegreesToRadians;
    return std::tan(radians / 2.0f) * 2.0f * camera.GetFocalDistance() / float(viewHeight);
}

// Works on a copy and touches neither the camera nor the document. The scale matters only to
// FreeFlight and the projection only to Orbit; a mode without a case returns the saved pose
// unchanged.
SimulatorViewNavigatorHandler::Pose SimulatorViewNavigatorHandler::StepPose(const Pose& saved, NavigationMode mode,
                                                                            float dx, float dy, float unitsPerPixel,
                                                                            bool perspective)
{
    Pose pose = saved;
    switch (mode)
    {
    case NavigationMode::Orbit:
        pose.Orbit(-dx * OrbitStep, dy * OrbitStep);
        if (!perspective)
            pose.SnapToAxis(SnapAngle);
        break;
    case NavigationMode::FreeFlight:
        // At 0.02 units per pixel, a dx of 50 pans by -1.0, the distance the pointer covers on the
        // focal plane.
        pose.Pan(-dx * unitsPerPixel, dy * unitsPerPixel);
        break;
    case NavigationMode::LookAround:
        pose.LookAround(dx * LookAroundStep, -dy * LookAroundStep);
        break;
    }
    return pose;
}

void SimulatorViewNavigatorHandler::BeginNavigation()
{
    if (UI::Support::ProjectCoordinator* coordinator = view.GetCoordinator())
        coordinator->PreviewActive.store(true);
    // The camera is read under the document's read lock. Without a camera the saved pose keeps its
    // earlier value.
    Model::Base::Document::ReadScope read(view.GetProject());
    if (const Model::Base::Camera* camera = view.GetNode()->ViewCamera.Get())
        savedPose = camera->GetPose();
}

// Takes the movement since the previous step, not since the start of the drag, because each
// accepted step is folded into the saved pose.
void SimulatorViewNavigatorHandler::Navigate(NavigationMode mode, std::int32_t dx, std::int32_t dy)
{
    Model::Base::Project* project = view.GetProject();
    {
        Model::Base::Document::ChangeScope change(project);
        Model::Base::SimulatorView* node = view.GetNode();
        Model::Base::Camera* camera = node->ViewCamera.Get();
        if (camera != nullptr)
        {
            // The steps add up in the saved pose; the camera gets the (maybe snapped) result of all of them.
            const float units = WorldUnitsPerPixel(*camera, view.GetViewHeight());
            // Passing true for the projection turns snapping off. If the snapped pose were saved
            // instead, small steps could each be pulled back to the axis and a slow drag might
            // never leave it.
            const Pose unsnapped = StepPose(savedPose, mode, float(dx), float(dy), units, true);
            const Pose shown = StepPose(savedPose, mode, float(dx), float(dy), units, node->IsPerspective());
            // A step the camera refuses (not a number) leaves both the camera and the saved pose as they were.
            if (camera->SetPose(shown))
                savedPose = unsnapped;
        }
    }
    view.CheckSwing();
    view.RequestRepaint();
}

void SimulatorViewNavigatorHandler::EndNavigation()
{
    EndPreview();
}

// Saves no pose, since both zoom methods start from the camera as it stands at each step.
void SimulatorViewNavigatorHandler::BeginZoom()
{
    if (UI::Support::ProjectCoordinator* coordinator = view.GetCoordinator())
        coordinator->PreviewActive.store(true);
}

// The mode counts only in the fallback to Zoom; zooming to the pointer treats all modes alike.
void SimulatorViewNavigatorHandler::ZoomAtPoint(NavigationMode mode, std::int32_t x, std::int32_t y,
                                                std::int32_t amount)
{
    if (!view.IsZoomToCursor())
    {
        Zoom(mode, amount);
        return;
    }
    const float width = float(view.GetViewWidth()), height = float(view.GetViewHeight());
    // The pointer's offset on the focal plane, read before the change (it takes the read lock itself).
    const Vector3f offset = view.ScreenDeltaToWorld(float(x) - width / 2.0f, float(y) - height / 2.0f);
    {
        Model::Base::Document::ChangeScope change(view.GetProject());
        Model::Base::Camera* camera = view.GetNode()->ViewCamera.Get();
        if (camera != nullptr)
        {
            // The amount counts as pixels on the focal plane: 100 at 0.02 units per pixel moves
            // the camera 2 units, and a negative amount moves it back.
            const float step = WorldUnitsPerPixel(*camera, view.GetViewHeight()) * float(amount);
            const Matrix4f placement = camera->Transformation.Get();
            const Vector3f position(placement.m[12], placement.m[13], placement.m[14]);
            const Vector3f focal = camera->GetFocalTarget();
            const Vector3f towardsPointer = (focal + offset - position).GetNormalized();
            const Vector3f moved = position + step * towardsPointer;
            const Vector3f axis = focal - position;
            const float axisLength = axis.Length();
            // Guards the divisions by the axis length when the camera sits on its focal target.
            if (axisLength > 0.0f)
            {
                // Measures the new focal distance along the old view axis, so the focal plane
                // stays put. From the origin with the target at (0, 0, 10) and an offset of (5, 0,
                // 0), a step of 2 reaches about (0.89, 0, 1.79); the distance becomes 8.21 and the
                // new target (0.89, 0, 10).
                const float distance = std::fabs((moved - focal).Dot(axis)) / axisLength;
                Matrix4f rotation = placement;
                // Only the rotation is passed on; the position follows from the target and
                // distance given to SetOrbit.
                rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
                // SetOrbit refuses distances out of range or not a number.
                camera->SetOrbit(rotation, moved + distance * (axis / axisLength), distance);
            }
        }
    }
    view.CheckSwing();
    view.RequestRepaint();
}

void SimulatorViewNavigatorHandler::Zoom(NavigationMode mode, std::int32_t amount)
{
    {
        Model::Base::Document::ChangeScope change(view.GetProject());
        Model::Base::Camera* camera = view.GetNode()->ViewCamera.Get();
        if (camera != nullptr)
        {
            // A positive amount gives a negative delta: 100 at 0.02 units per pixel becomes -2.
            const float delta = -(WorldUnitsPerPixel(*camera, view.GetViewHeight()) * float(amount));
            // Both refuse a focal distance outside their range.
            if (mode == NavigationMode::FreeFlight)
                camera->MoveAlongViewAxis(delta);
            else
                camera->Zoom(delta);
        }
    }
    view.RequestRepaint();
}

void SimulatorViewNavigatorHandler::EndZoom()
{
    EndPreview();
}

void SimulatorViewNavigatorHandler::EndPreview()
{
    if (UI::Support::ProjectCoordinator* coordinator = view.GetCoordinator())
        coordinator->NotifyNavigationEnded();
}

// Returns whether the pick hit anything, even if no hit was selectable. An unusable device returns
// false and leaves the selection alone, while a pick without hits still reaches ApplyPick with an
// empty list.
bool SimulatorViewNavigatorHandler::SelectInRectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                                      std::int32_t y1, std::int32_t selectMode,
                                                      std::int32_t dragDirection)
{
    Matrix4f viewProjection = Matrix4f::Identity;
    UI::Support::ObjectSet* hits = view.PickObjects(x0, y0, x1, y1, &viewProjection);
    if (hits == nullptr)
        return false;
    std::vector<Model::Base::Selection::PickedNode> picked;
    picked.reserve(hits->Count);
    for (std::uint32_t i = 0; i < hits->Count; ++i)
    {
        // Hits that are not selectable are dropped, so the list may be shorter than the hit count.
        auto* selectable = dynamic_cast<Model::Base::Selectable*>(hits->Entries[i].Node);
        if (selectable != nullptr)
            picked.push_back({selectable, hits->Entries[i].Key});
    }
    // A click arrives as a rectangle whose corners coincide.
    const bool single = x0 == x1 && y0 == y1;
    const bool promote = selectMode == Model::Base::Selection::ModeReplace ||
                         selectMode == Model::Base::Selection::ModeAdd;
    Model::Base::Project* project = view.GetProject();
    {
        Model::Base::Document::ChangeScope change(project);
        Model::Base::Selection(*project).ApplyPick(std::move(picked), viewProjection, selectMode, dragDirection,
                                                   single, promote);
    }
    return hits->Count > 0;
}

// Type Live can always focus; type Custom only while ViewValue3 is 1.
bool SimulatorViewNavigatorHandler::CanFocus() const
{
    Model::Base::Document::ReadScope read(view.GetProject());
    const Model::Base::SimulatorView* node = view.GetNode();
    const std::int32_t type = node->Type.Get();
    return type == Live || (type == Custom && node->ViewValue3.Get() == 1);
}

bool SimulatorViewNavigatorHandler::BeginFocus()
{
    if (!CanFocus())
        return false;
    // Marks the next point that is carried out as the first of this gesture.
    focusFirst = true;
    return true;
}

void SimulatorViewNavigatorHandler::FocusAtPoint(std::int32_t x, std::int32_t y)
{
    // Valid pixels run from 0 to size - 1: a width of 800 accepts x up to 799.
    if (x < 0 || y < 0 || x >= std::int32_t(view.GetViewWidth()) || y >= std::int32_t(view.GetViewHeight()))
        return;
    Vector3f point;
    // The render lock is taken and let go inside; the change below never runs under it.
    if (!view.ReadScenePoint(x, y, point))
        return;
    Core::Types::Ref<Model::Base::UniverseFeedbackBuffer> feedback;
    UI::Support::ConsoleLink* link = view.GetConsoleLink();
    // A buffer is made only for a link whose session has an identifier, so a non-null buffer later
    // implies a non-null link.
    if (link != nullptr && !link->GetSession().identifier.IsNil())
        feedback = new Model::Base::UniverseFeedbackBuffer;
    Model::Base::Project* project = view.GetProject();
    {
        Model::Base::Document::ChangeScope change(project);
        Model::Operations::FocusOperation::Execute(*project, point, feedback.Get(), focusFirst);
    }
    // Sent after the change scope has closed, once the operation has had the buffer.
    if (feedback)
        link->SendFeedback(std::move(feedback));
    // Reached only after a point was carried out; a miss over the background returns earlier, so
    // the next hit still counts as the first.
    focusFirst = false;
}

void SimulatorViewNavigatorHandler::Redraw()
{
    view.RequestRepaint();
}

void SimulatorViewNavigatorHandler::SetPaperVisible(bool)
{
    // The button has already switched the navigator's paper; the extent follows what it now shows.
    view.UpdateSelectionExtent();
    view.RequestRepaint();
}

void SimulatorViewNavigatorHandler::ShowSelectionChangeMenu() {}

void SimulatorViewNavigatorHandler::ShowSelectionInformation() {}

void SimulatorViewNavigatorHandler::ToggleFixtureControl()
{
    // The control pane has no host yet: the button only redraws.
    view.RequestRepaint();
}

void SimulatorViewNavigatorHandler::ShowViewOptionsMenu() {}

} // namespace UI::Windows
