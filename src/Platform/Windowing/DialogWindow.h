#pragma once

// What the layer's own dialogs share (not for use outside the window layer): the dialog window class, control
// placement and the modal loop.

#include "Platform/Windowing/Message.h"

#include <cstdint>
#include <string>

namespace Platform::Windowing::Detail
{

// The behaviour of one open dialog. The dialog window's procedure hands every message to it; the loop runs until
// done is set.
class DialogHandler
{
public:
    virtual ~DialogHandler() = default;
    // Messages of the dialog window; the default processing applies when this returns false.
    virtual bool Handle(WindowHandle dialog, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                        std::intptr_t& result) = 0;
    bool done = false;
};

// Whether a dialog can be put before anyone: on a display, or headless when a script answers it.
bool CanShowDialog();

// Makes a hidden dialog window (caption, modal frame, a sizing frame when resizable) with a client area of the
// given size, centred on the owner's window or on the first monitor's work area; NoWindow when it cannot be made.
WindowHandle CreateDialogWindow(WindowHandle owner, const std::string& title, int clientWidth, int clientHeight,
                                DialogHandler* handler, bool resizable = false);
// Adds a visible child control.
WindowHandle AddControl(WindowHandle dialog, const char* className, const std::string& text, std::uint32_t style, int x,
                        int y, int width, int height, std::uintptr_t id, std::uint32_t extendedStyle = 0);
// The child with the control id, or NoWindow.
WindowHandle FindControl(WindowHandle dialog, std::uintptr_t id);

// Shows the dialog and handles messages until the handler is done, the dialog is destroyed or the idle hook
// cancels it. The owner's window is disabled meanwhile and the focus comes back to it afterwards; the dialog is
// destroyed before this returns. False when the dialog was cancelled by the hook or by a quit message (which is
// put back for the outer loop).
bool RunDialog(WindowHandle dialog, WindowHandle owner, DialogHandler& handler, WindowHandle firstFocus);

} // namespace Platform::Windowing::Detail
