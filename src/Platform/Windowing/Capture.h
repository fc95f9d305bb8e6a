#pragma once

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Message.h"

#include <memory>

namespace Platform::Windowing
{

// What the user would see of a top-level window: pending paints are carried out first (on each window's own
// thread), then the frame, caption and menu bar are drawn around the client content. Null for an unknown window.
std::unique_ptr<Paint::Bitmap> CaptureWindow(WindowHandle window);

// What the user would see of a part of the screen: the desktop with every visible top-level window (menus
// included) drawn back to front.
std::unique_ptr<Paint::Bitmap> CaptureScreen(const Paint::Rect& area);

} // namespace Platform::Windowing
