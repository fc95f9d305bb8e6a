#pragma once

#include <cstdint>

namespace Platform::Windowing
{

// A window handle is an id into the layer's window table; 0 names no window.
using WindowHandle = std::uint64_t;
constexpr WindowHandle NoWindow = 0;

// One queued or sent message. wParam and lParam are wide enough to carry a pointer.
struct Message
{
    WindowHandle window = NoWindow;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// Message numbers. Below SocketEvent lie the messages every window understands; the window layer fills in the
// rest of that range. SocketEvent and SocketWrite are the socket-readiness messages of event-manager windows;
// Private and above are numbered by the toolkit itself.
namespace Messages
{
constexpr std::uint32_t Null = 0x0000;
constexpr std::uint32_t Create = 0x0001;
constexpr std::uint32_t Destroy = 0x0002;
constexpr std::uint32_t Close = 0x0010;
constexpr std::uint32_t Quit = 0x0012;
constexpr std::uint32_t Timer = 0x0113;
constexpr std::uint32_t SocketEvent = 0x0401;
constexpr std::uint32_t SocketWrite = 0x0402;
constexpr std::uint32_t Private = 0x8000;
constexpr std::uint32_t PrivateLast = 0xBFFF;
} // namespace Messages

// Readiness events of a socket registered with a queue. A socket-event message carries the socket in wParam and,
// in lParam, one event in the low 16 bits and an error number (0 = none) in the high 16 bits.
namespace SocketEvents
{
constexpr std::uint32_t Read = 0x01;
constexpr std::uint32_t Write = 0x02;
constexpr std::uint32_t Accept = 0x08;
constexpr std::uint32_t Close = 0x20;
constexpr std::uint32_t All = Read | Write | Accept | Close;

constexpr std::uint32_t EventOf(std::intptr_t lParam)
{
    return static_cast<std::uint32_t>(lParam) & 0xFFFFu;
}
constexpr std::uint32_t ErrorOf(std::intptr_t lParam)
{
    return (static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFFu;
}
} // namespace SocketEvents

} // namespace Platform::Windowing
