#pragma once

// Helpers of the widget kit tests: a window that records the events it gets, a host toolkit window with the
// focus, and the rectangles a buffer holds.

#include "Core/Process.h"
#include "Core/Windows/Window.h"
#include "Platform/Windowing/Window.h"
#include "UI/Support/GxUiSpace.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"

#include <cmath>
#include <vector>

namespace WidgetTesting
{

using Core::Types::Ref;
using Core::Types::Composite::Rectangle;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector2i;
using UI::Support::GxUiSpace;
using UI::Support::GxUiWindow;

struct Event
{
    int kind;
    Vector2i point;
    friend bool operator==(const Event&, const Event&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "{" << e.kind << " at " << e.point.x << "," << e.point.y << "}";
}

// Takes the kinds it is told to take and records every event it is given.
class Recorder : public GxUiWindow
{
public:
    Recorder(GxUiSpace* space, GxUiWindow* parent, Rectangle bounds, std::vector<int> takes = {}, int flags = 0)
        : GxUiWindow(space, parent, flags), takes(std::move(takes))
    {
        SetBounds(bounds);
    }
    bool OnMouse(int kind, Vector2i point, Vector2f, int) override
    {
        events.push_back(Event{kind, point});
        for (int taken : takes)
            if (taken == kind)
                return true;
        return false;
    }
    std::vector<int> takes;
    std::vector<Event> events;
};

inline Rectangle Box(int left, int top, int right, int bottom)
{
    return Rectangle{left, top, right, bottom, true};
}

// A top-level toolkit window to host a space; deleted with its native window.
inline Core::Windows::Window* MakeHost(int x = 100, int y = 100, int width = 400, int height = 300)
{
    auto* window = new Core::Windows::Window();
    if (!window->Create(Core::Windows::WindowHandle(), Core::Types::String(u"Host"), 0, x, y, width, height))
        return nullptr;
    Platform::Windowing::ShowWindow(window->handle, Platform::Windowing::ShowCommands::Show);
    return window;
}

// Serves every message waiting on this thread.
inline void Pump()
{
    Platform::Windowing::Message message;
    while (Platform::Windowing::PeekMessage(message, Platform::Windowing::NoWindow, 0, 0, true))
    {
        Platform::Windowing::TranslateMessage(message);
        Platform::Windowing::DispatchMessage(message);
    }
}

// A host with the keyboard focus and a second window to take it away.
inline void MakeFocusedHosts(Core::Windows::Window*& host, Core::Windows::Window*& other)
{
    host = MakeHost(100, 100, 400, 300);
    other = MakeHost(600, 100, 200, 200);
    if (host != nullptr)
        Platform::Windowing::SetFocus(host->handle);
    Pump();
}

class DpiAwareProcess : public Core::Process
{
public:
    DpiAwareProcess() { flags = 1; }
};

// A filled rectangle of a buffer: the bounding box of a pair of triangles, with the state it was drawn under.
struct Filled
{
    float left, top, right, bottom; // right and bottom exclusive
    UI::Support::PrimitiveBuffer::DrawCall call;
};

// Every triangle pair of the buffer as a rectangle in target pixels (model transform applied), in the order of
// the draw calls.
inline std::vector<Filled> FilledRectangles(const UI::Support::PrimitiveBuffer& buffer)
{
    std::vector<Filled> result;
    const auto& calls = buffer.GetTriangleDrawCalls();
    const auto& triangles = buffer.GetTriangles();
    for (std::uint32_t c = 0; c < calls.Count(); ++c)
    {
        const auto& call = calls[c];
        for (std::uint32_t t = call.First; t + 1 < call.First + call.Count; t += 2)
        {
            float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
            for (std::uint32_t k = 0; k < 2; ++k)
                for (const auto& vertex : triangles[t + k].Vertices)
                {
                    left = std::min(left, vertex.Position.x);
                    right = std::max(right, vertex.Position.x);
                    top = std::min(top, vertex.Position.y);
                    bottom = std::max(bottom, vertex.Position.y);
                }
            result.push_back(Filled{left, top, right, bottom, call});
        }
    }
    return result;
}

} // namespace WidgetTesting
