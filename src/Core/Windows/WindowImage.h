#pragma once

#include "Core/Imaging/Image.h"
#include "Core/Windows/WindowHandle.h"

namespace Core::Windows
{

// What the user sees of a top-level window (its frame, caption and menu bar included; pending paints are carried
// out first), as an opaque image; null for an unknown window.
Imaging::Image* CaptureWindowImage(WindowHandle window);
// What the user sees of a part of the screen: every visible top-level window, menus included, over the desktop.
Imaging::Image* CaptureScreenImage(int left, int top, int width, int height);

} // namespace Core::Windows
