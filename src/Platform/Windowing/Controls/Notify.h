#pragma once

// Notices that controls send their parent with the Notify message: wParam is the control id, lParam points to a
// record that starts with a NotifyHeader (the sender, its id and the code). The record lives for the duration of
// the send only. Codes are negative; each control family has its own range.

#include "Platform/Windowing/Message.h"

#include <cstdint>

namespace Platform::Windowing::Controls
{

struct NotifyHeader
{
    WindowHandle from = NoWindow;
    std::uintptr_t id = 0;
    int code = 0;
};

// Codes every control may send.
namespace CommonNotifications
{
constexpr int Click = -2;
constexpr int DoubleClick = -3;
constexpr int Return = -4;
constexpr int RightClick = -5;
constexpr int SetFocus = -7;
constexpr int KillFocus = -8;
} // namespace CommonNotifications

namespace Detail
{
// Fills the header of a record with the control, its id and the code and sends it to the control's parent;
// returns the parent's answer (0 without parent).
std::intptr_t SendNotify(WindowHandle control, NotifyHeader& header, int code);
} // namespace Detail

} // namespace Platform::Windowing::Controls
