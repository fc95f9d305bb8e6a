#pragma once

// What an X server shows of the cursor, read through XFixes. Include it after gtest: Xlib's macros would replace
// gtest's names.

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>

namespace Support
{

// Whether the cursor the server shows has an opaque pixel (false when it cannot be read).
inline bool ShownCursorHasInk(Display* display)
{
    XFixesCursorImage* shown = XFixesGetCursorImage(display);
    if (shown == nullptr)
        return false;
    bool opaque = false;
    for (int i = 0; i < shown->width * shown->height; ++i)
        opaque = opaque || (static_cast<std::uint32_t>(shown->pixels[i]) >> 24) != 0;
    XFree(shown);
    return opaque;
}

} // namespace Support
