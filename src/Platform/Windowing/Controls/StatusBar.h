#pragma once

// The status bar (class msctls_statusbar32): a strip along the bottom of its parent that places itself when the
// parent passes its Size message on. It shows one or more parts side by side, each with a text; with SizeGrip it
// draws a grip in its bottom-right corner that resizes the top-level window when dragged (not while that window
// is maximised). The window text is the text of part 0.

#include "Platform/Paint/Paint.h"
#include "Platform/Windowing/Message.h"
#include "Platform/Windowing/MessageWindow.h"

#include <cstdint>
#include <string>

namespace Platform::Windowing::Controls
{

namespace ClassNames
{
constexpr const char* StatusBar = "msctls_statusbar32";
} // namespace ClassNames

namespace StatusBarStyles
{
constexpr std::uint32_t SizeGrip = 0x0100;
} // namespace StatusBarStyles

namespace StatusBarMessages
{
// wParam: part (low 8 bits) and drawing kind (NoBorders), lParam: const char* (UTF-8).
constexpr std::uint32_t SetText = 0x0401;
// wParam: part, lParam: std::string*; returns the text's length.
constexpr std::uint32_t GetText = 0x0402;
// wParam: count (1 to 256), lParam: const int* right edges in client coordinates; -1 reaches the right end.
constexpr std::uint32_t SetParts = 0x0404;
// wParam: room in the array, lParam: int* (may be null); returns the number of parts.
constexpr std::uint32_t GetParts = 0x0406;
// wParam: part, lParam: Paint::Rect*; returns 1 or 0.
constexpr std::uint32_t GetRect = 0x040A;
} // namespace StatusBarMessages

namespace StatusBarText
{
constexpr std::uintptr_t NoBorders = 0x0100;
} // namespace StatusBarText

// Typed calls of the messages (see Controls.h).
namespace StatusBar
{
// drawing: 0 or StatusBarText::NoBorders.
inline bool SetText(WindowHandle bar, int part, const std::string& text, std::uintptr_t drawing = 0)
{
    return SendMessage(bar, StatusBarMessages::SetText, (static_cast<std::uintptr_t>(part) & 0xFF) | drawing,
                       reinterpret_cast<std::intptr_t>(text.c_str())) != 0;
}
// The text's length.
inline int GetText(WindowHandle bar, int part, std::string& text)
{
    return static_cast<int>(SendMessage(bar, StatusBarMessages::GetText, static_cast<std::uintptr_t>(part),
                                        reinterpret_cast<std::intptr_t>(&text)));
}
// count right edges (1 to 256).
inline bool SetParts(WindowHandle bar, int count, const int* rights)
{
    return SendMessage(bar, StatusBarMessages::SetParts, static_cast<std::uintptr_t>(count),
                       reinterpret_cast<std::intptr_t>(rights)) != 0;
}
// Fills up to room right edges (rights may be null); the number of parts.
inline int GetParts(WindowHandle bar, int room, int* rights)
{
    return static_cast<int>(SendMessage(bar, StatusBarMessages::GetParts, static_cast<std::uintptr_t>(room),
                                        reinterpret_cast<std::intptr_t>(rights)));
}
inline bool GetRect(WindowHandle bar, int part, Paint::Rect& rect)
{
    return SendMessage(bar, StatusBarMessages::GetRect, static_cast<std::uintptr_t>(part),
                       reinterpret_cast<std::intptr_t>(&rect)) != 0;
}
} // namespace StatusBar

// The size of the grip square.
constexpr int StatusBarGripSize = 14;

namespace Detail
{
std::intptr_t StatusBarProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam);
} // namespace Detail

} // namespace Platform::Windowing::Controls
