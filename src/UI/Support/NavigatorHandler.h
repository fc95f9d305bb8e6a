#pragma once

#include <cstdint>

namespace UI::Support
{

// How the camera moves in a navigation drag; the handler interprets it.
enum class NavigationMode : std::int32_t
{
    FreeFlight = 0,
    Orbit = 1,
    LookAround = 2,
};

// What the navigator of a view makes happen: camera moves, selection, focusing the selected fixtures, and the
// actions of the in-view buttons. The navigator decides what a gesture means and when; the handler does the work.
//
// Within one drag the navigator calls one begin operation, any number of steps and exactly one end operation,
// made whenever the drag's state is left for any reason. Redraw follows every state change. A begin that returns
// false is followed by nothing. A wheel step is BeginZoom, ZoomAtPoint and EndZoom at once.
//
// Pixels are the view's client pixels, y down. Every call comes on the view's window thread. The view owns its
// handler; nothing deletes one through this interface.
class NavigatorHandler
{
public:
    virtual void BeginNavigation() = 0;
    // The pointer moved by (dx, dy) since the last step.
    virtual void Navigate(NavigationMode mode, std::int32_t dx, std::int32_t dy) = 0;
    virtual void EndNavigation() = 0;
    virtual void BeginZoom() = 0;
    // A wheel step at a point: 80 per notch, negative to zoom out.
    virtual void ZoomAtPoint(NavigationMode mode, std::int32_t x, std::int32_t y, std::int32_t amount) = 0;
    virtual void Zoom(NavigationMode mode, std::int32_t amount) = 0;
    virtual void EndZoom() = 0;
    // A click or a rubber band from (x0, y0) to (x1, y1). selectMode: 0 plain, 1 double-click, 2 Shift, 3 Ctrl;
    // dragDirection: 0 no movement, 1 mostly horizontal, 2 otherwise. The result is not used.
    virtual bool SelectInRectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                   std::int32_t selectMode, std::int32_t dragDirection) = 0;
    // False cancels the focusing gesture.
    virtual bool BeginFocus() = 0;
    virtual void FocusAtPoint(std::int32_t x, std::int32_t y) = 0;
    virtual void EndFocus() = 0;
    virtual void Redraw() = 0;
    virtual void SetPaperVisible(bool on) = 0;
    virtual void ShowSelectionChangeMenu() = 0;
    virtual void BeginSelectionDrag() = 0;
    virtual void ShowSelectionInformation() = 0;
    virtual void ToggleFixtureControl() = 0;
    virtual void ShowViewOptionsMenu() = 0;

protected:
    ~NavigatorHandler() = default;
};

} // namespace UI::Support
