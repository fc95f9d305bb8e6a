#pragma once

// Multi-line edit boxes: EDIT windows with EditStyles::Multiline. Lines end with "\r\n" (a lone "\n" counts as
// a break too); Return types "\r\n". Without AutoHorizontalScroll the lines wrap at word boundaries to the width
// of the box, with it they scroll sideways. With the window style VerticalScroll the box shows its own bar in its
// client area (the style itself is dropped, so the window keeps no frame for it); the bar and the wheel scroll through
// VerticalScroll messages sent to the box. Besides the edit messages of Controls.h the box answers the line messages
// below. GetDialogCode asks for Return too when the box has WantReturn.

#include "Platform/Windowing/Message.h"
#include "Platform/Windowing/MessageWindow.h"

#include <cstdint>

namespace Platform::Windowing::Controls
{

namespace MultilineEditMessages
{
constexpr std::uint32_t LineScroll = 0x00B6;       // lParam: lines down (negative: up)
constexpr std::uint32_t ScrollCaret = 0x00B7;      // brings the caret into view
constexpr std::uint32_t GetLineCount = 0x00BA;     // shown lines (wrapped lines count one each)
constexpr std::uint32_t LineIndex = 0x00BB;        // wParam: line (-1: the caret's); first position, or -1
constexpr std::uint32_t LineLength = 0x00C1;       // wParam: a position; the length of its line
constexpr std::uint32_t LineFromPosition = 0x00C9; // wParam: position (-1: the caret's); the line
constexpr std::uint32_t GetFirstVisibleLine = 0x00CE;
} // namespace MultilineEditMessages

// Typed calls of the line messages (see Controls.h).
namespace MultilineEdit
{
// Lines down (negative: up).
inline void LineScroll(WindowHandle edit, int lines)
{
    SendMessage(edit, MultilineEditMessages::LineScroll, 0, lines);
}
inline void ScrollCaret(WindowHandle edit)
{
    SendMessage(edit, MultilineEditMessages::ScrollCaret, 0, 0);
}
inline int GetLineCount(WindowHandle edit)
{
    return static_cast<int>(SendMessage(edit, MultilineEditMessages::GetLineCount, 0, 0));
}
// The first position of the line (-1: the caret's), or -1.
inline int LineIndex(WindowHandle edit, int line)
{
    return static_cast<int>(SendMessage(edit, MultilineEditMessages::LineIndex, static_cast<std::uintptr_t>(line), 0));
}
// The length of the line that holds the position.
inline int LineLength(WindowHandle edit, int position)
{
    return static_cast<int>(
        SendMessage(edit, MultilineEditMessages::LineLength, static_cast<std::uintptr_t>(position), 0));
}
// The line of the position (-1: the caret's).
inline int LineFromPosition(WindowHandle edit, int position)
{
    return static_cast<int>(
        SendMessage(edit, MultilineEditMessages::LineFromPosition, static_cast<std::uintptr_t>(position), 0));
}
inline int GetFirstVisibleLine(WindowHandle edit)
{
    return static_cast<int>(SendMessage(edit, MultilineEditMessages::GetFirstVisibleLine, 0, 0));
}
} // namespace MultilineEdit

namespace Detail
{
// The procedure of multi-line EDIT windows (the EDIT class hands them over).
std::intptr_t MultilineEditProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam);
} // namespace Detail

} // namespace Platform::Windowing::Controls
