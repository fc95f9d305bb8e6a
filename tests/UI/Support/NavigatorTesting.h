#pragma once

// What the navigator's tests share: a handler that records every call as a line of text, mouse steps and a view.

#include "Core/Types/Composite/Vector.h"
#include "UI/Support/Navigator.h"
#include "UI/Support/NavigatorHandler.h"

#include <string>
#include <vector>

namespace NavigatorTesting
{

using UI::Support::NavigationMode;
using Strings = std::vector<std::string>;

inline std::string Name(NavigationMode mode)
{
    return mode == NavigationMode::FreeFlight ? "fly" : mode == NavigationMode::Orbit ? "orbit" : "look";
}

struct RecordingHandler : UI::Support::NavigatorHandler
{
    Strings calls;
    bool acceptFocus = true;
    void Add(std::string call) { calls.push_back(std::move(call)); }
    void BeginNavigation() override { Add("BeginNavigation"); }
    void Navigate(NavigationMode m, std::int32_t dx, std::int32_t dy) override
    {
        Add("Navigate " + Name(m) + " " + std::to_string(dx) + " " + std::to_string(dy));
    }
    void EndNavigation() override { Add("EndNavigation"); }
    void BeginZoom() override { Add("BeginZoom"); }
    void ZoomAtPoint(NavigationMode m, std::int32_t x, std::int32_t y, std::int32_t amount) override
    {
        Add("ZoomAtPoint " + Name(m) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
            std::to_string(amount));
    }
    void Zoom(NavigationMode m, std::int32_t amount) override { Add("Zoom " + Name(m) + " " + std::to_string(amount)); }
    void EndZoom() override { Add("EndZoom"); }
    bool SelectInRectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t mode,
                           std::int32_t direction) override
    {
        Add("Select " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
            std::to_string(y1) + " " + std::to_string(mode) + " " + std::to_string(direction));
        return true;
    }
    bool BeginFocus() override
    {
        Add("BeginFocus");
        return acceptFocus;
    }
    void FocusAtPoint(std::int32_t x, std::int32_t y) override
    {
        Add("FocusAtPoint " + std::to_string(x) + " " + std::to_string(y));
    }
    void EndFocus() override { Add("EndFocus"); }
    void Redraw() override { Add("Redraw"); }
    void SetPaperVisible(bool on) override { Add(on ? "Paper on" : "Paper off"); }
    void ShowSelectionChangeMenu() override { Add("ShowSelectionChangeMenu"); }
    void BeginSelectionDrag() override { Add("BeginSelectionDrag"); }
    void ShowSelectionInformation() override { Add("ShowSelectionInformation"); }
    void ToggleFixtureControl() override { Add("ToggleFixtureControl"); }
    void ShowViewOptionsMenu() override { Add("ShowViewOptionsMenu"); }
};

// One mouse event: kind, point, modifiers (a wheel event's notches in wheel).
struct Step
{
    int kind;
    Core::Types::Composite::Vector2i point;
    int modifiers = 0;
    float wheel = 0.0f;
};

// A 400 x 300 viewport looking down: world x to the right, world z up the screen, 40 world units across (screen
// x = 200 + 10 world x, screen y = 150 - 7.5 world z), every point halfway into the depth range.
inline UI::Support::Navigator::ViewDescription TopDown(bool plan)
{
    UI::Support::Navigator::ViewDescription view;
    view.width = 400;
    view.height = 300;
    view.viewProjection(0, 0) = 0.05f;
    view.viewProjection(1, 1) = 0.0f;
    view.viewProjection(1, 2) = 0.05f;
    view.viewProjection(2, 2) = 0.0f;
    view.viewProjection(2, 3) = 0.5f;
    view.eye = {5.0f, 50.0f, 5.0f};
    view.planView = plan;
    return view;
}

} // namespace NavigatorTesting
