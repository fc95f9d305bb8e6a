#pragma once
// What every message loop of the program does with a message before it translates and dispatches it, and the
// one way the program shows a message box.

#include "Core/Types/String.h"
#include "Core/Windows/WindowHandle.h"
#include "Platform/Windowing/Message.h"

#include <cstdint>

namespace Core::Windows
{

// Mouse-wheel redirection: a wheel message whose target does not lie under the cursor goes to the toolkit window
// under the cursor instead, which also takes the keyboard focus, so the wheel scrolls what the pointer is over
// rather than what has the focus. Every other message is left alone. A window of the calling thread becomes the
// message's new target; a window of another thread (the views live on a thread of their own) gets the message
// posted to it, and false tells the loop that the message has gone and must not be dispatched here.
bool PreTranslateMessage(Platform::Windowing::Message& message);

// Shows a message box (buttons and icon as Platform::Windowing::MessageBoxTypes) and returns the chosen button.
// Counted like every blocking interaction: ModalDepth is raised while the box is open, and ModalEndCount raised
// when it closes, so that periodic work of the windows waits meanwhile.
int ShowMessageBox(WindowHandle owner, const Types::String& text, const Types::String& caption, std::uint32_t type);

} // namespace Core::Windows
