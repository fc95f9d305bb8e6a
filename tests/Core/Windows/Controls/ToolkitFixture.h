#pragma once

// Helpers of the toolkit control tests: a toolkit host window that records what reaches it, a message pump and a
// pixel probe in a control's client coordinates.

#include "Core/Windows/UserAction.h"
#include "Core/Windows/Window.h"
#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ToolkitTests
{
namespace Native = Platform::Windowing;

inline void Pump()
{
    Native::Message message;
    while (Native::PeekMessage(message, Native::NoWindow, 0, 0, true))
    {
        if (message.message == Native::Messages::Quit)
            break;
        Native::TranslateMessage(message);
        Native::DispatchMessage(message);
    }
}

// A top-level toolkit window that takes every user action offered to it and counts focus notices.
class HostWindow : public Core::Windows::Window
{
public:
    std::vector<Core::Windows::UserAction*> actions;
    int childFocusChanges = 0;
    bool OnUserAction(Core::Windows::UserAction& action) override
    {
        actions.push_back(&action);
        return true;
    }
    void OnChildFocusChange(Core::Windows::WindowHandle&) override { ++childFocusChanges; }
};

inline HostWindow* MakeHost(std::uint32_t flags = 0, int width = 400, int height = 300)
{
    auto* host = new HostWindow();
    if (!host->Create(Core::Windows::WindowHandle(), Core::Types::String(u"Host"), flags, 60, 60, width, height))
        return nullptr;
    Native::ShowWindow(host->handle, Native::ShowCommands::Show);
    Pump();
    return host;
}

// What the user sees of a window's client point (0xRRGGBB), painted up to now.
inline std::uint32_t PixelAt(Native::WindowHandle window, int x, int y)
{
    Native::WindowHandle root = Native::GetRoot(window);
    auto picture = Native::CaptureWindow(root);
    if (!picture)
        return 0xFFFFFFFFu;
    Native::ClientToScreen(window, x, y);
    Native::Rect outer = Native::GetWindowRect(root);
    return picture->GetPixel(x - outer.left, y - outer.top) & 0xFFFFFF;
}

// Screen point of a window's client point.
inline void ToScreen(Native::WindowHandle window, int& x, int& y)
{
    Native::ClientToScreen(window, x, y);
}

// A click that is never the second half of a double click.
inline void ClickAt(Native::WindowHandle window, int x, int y)
{
    ToScreen(window, x, y);
    Native::Input::AdvanceTime(1000);
    Native::Input::Click(x, y);
    Pump();
}

} // namespace ToolkitTests
