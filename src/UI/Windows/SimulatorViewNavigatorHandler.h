#pragma once

#include "Model/Base/Objects/Camera.h"
#include "UI/Support/NavigatorHandler.h"

#include <cstdint>

namespace UI::Windows
{

class SimulatorView;

// What the simulator view's navigator makes happen: it orbits, pans, looks around and zooms the view's camera,
// applies clicks and rubber bands to the project's selection, aims the selected fixtures at the point under the
// pointer, and opens the in-view buttons' menus and popups.
//
// The view owns the handler, which lives exactly as long as the view and runs on the view's thread. It owns
// nothing; it reads the project, the node, the coordinator, the console link and the settings through the view.
//
// A navigation drag accumulates into the pose saved at its start, so the camera's place after any number of steps
// depends only on the sum of the steps. Every step that moves the camera asks the view for a frame.
class SimulatorViewNavigatorHandler final : public UI::Support::NavigatorHandler
{
public:
    using Pose = Model::Base::Camera::Pose;

    // Turns of a drag, in radians per pixel: an orbit turns by half a degree, a look-around by a quarter.
    static constexpr float OrbitStep = 0.008726646f;
    static constexpr float LookAroundStep = 0.004363323f;
    // An orbit that ends within this angle of the top, front or side view snaps onto it (parallel views only).
    static constexpr float SnapAngle = 0.061086528f;

    explicit SimulatorViewNavigatorHandler(SimulatorView& view) : view(view) {}
    SimulatorViewNavigatorHandler(const SimulatorViewNavigatorHandler&) = delete;
    SimulatorViewNavigatorHandler& operator=(const SimulatorViewNavigatorHandler&) = delete;

    void BeginNavigation() override;
    void Navigate(UI::Support::NavigationMode mode, std::int32_t dx, std::int32_t dy) override;
    void EndNavigation() override;
    void BeginZoom() override;
    void ZoomAtPoint(UI::Support::NavigationMode mode, std::int32_t x, std::int32_t y, std::int32_t amount) override;
    void Zoom(UI::Support::NavigationMode mode, std::int32_t amount) override;
    void EndZoom() override;
    bool SelectInRectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                           std::int32_t selectMode, std::int32_t dragDirection) override;
    bool BeginFocus() override;
    void FocusAtPoint(std::int32_t x, std::int32_t y) override;
    void EndFocus() override {}
    void Redraw() override;
    void SetPaperVisible(bool on) override;
    void ShowSelectionChangeMenu() override;
    void BeginSelectionDrag() override {}
    void ShowSelectionInformation() override;
    void ToggleFixtureControl() override;
    void ShowViewOptionsMenu() override;

    // The pose saved by the last BeginNavigation.
    const Pose& GetSavedPose() const { return savedPose; }
    // The world units a pixel covers on the focal plane of the camera for a view of the height.
    static float WorldUnitsPerPixel(const Model::Base::Camera& camera, std::uint32_t viewHeight);
    // One drag step from the saved pose: what the camera receives. Perspective views are never snapped.
    static Pose StepPose(const Pose& saved, UI::Support::NavigationMode mode, float dx, float dy, float unitsPerPixel,
                         bool perspective);

private:
    // Whether the view's type lets fixtures be aimed at a surface (solid faces with depth).
    bool CanFocus() const;
    // Clears the coordinator's preview and tells its handlers that the gesture ended.
    void EndPreview();

    SimulatorView& view;
    Pose savedPose;
    bool focusFirst = false;
};

} // namespace UI::Windows
