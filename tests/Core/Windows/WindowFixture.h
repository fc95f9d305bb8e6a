#pragma once

// Helpers of the window toolkit tests: a process object that asks for per-monitor DPI awareness, a message pump
// and pixel probes.

#include "Core/Process.h"
#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Capture.h"
#include "Platform/Windowing/Input.h"
#include "Platform/Windowing/Window.h"

#include <cstdint>
#include <cstdlib>

namespace WindowTests
{

class DpiAwareProcess : public Core::Process
{
public:
    DpiAwareProcess() { flags = 1; }
};

// Handles everything queued on this thread.
inline void Pump()
{
    namespace Native = Platform::Windowing;
    Native::Message message;
    while (Native::PeekMessage(message, Native::NoWindow, 0, 0, true))
    {
        if (message.message == Native::Messages::Quit)
            break;
        Native::TranslateMessage(message);
        Native::DispatchMessage(message);
    }
}

// The centre of a window's client area in screen coordinates.
inline void ClientCentre(Platform::Windowing::WindowHandle window, int& x, int& y)
{
    auto client = Platform::Windowing::GetClientRect(window);
    x = client.Width() / 2;
    y = client.Height() / 2;
    Platform::Windowing::ClientToScreen(window, x, y);
}

inline std::uint32_t Rgb(const Platform::Paint::Bitmap& bitmap, int x, int y)
{
    return bitmap.GetPixel(x, y) & 0xFFFFFF;
}

// Whether a colour is within tolerance of another in every channel.
inline bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 8)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

} // namespace WindowTests
