#pragma once

#include "Platform/Windowing/Message.h"

#include <cstddef>
#include <cstdint>

namespace Platform::Net
{

// A socket descriptor; InvalidSocket while closed.
using SocketHandle = int;
constexpr SocketHandle InvalidSocket = -1;

// IPv4 addresses and ports are host-order values at this boundary (0 = any).
constexpr std::uint32_t AnyAddress = 0;
constexpr std::uint32_t LoopbackAddress = 0x7F000001;

constexpr std::uint32_t MakeAddress(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) | d;
}

enum class IoStatus
{
    Done,       // bytes moved (possibly 0 for an empty datagram)
    WouldBlock, // nothing now; try again on the next readiness event
    Ended,      // stream: the peer closed its side
    Filtered,   // datagram: not addressed to this socket's local address, already consumed
    Failed      // any other error; see the error number
};

struct IoResult
{
    IoStatus status = IoStatus::Failed;
    std::size_t bytes = 0;
    int error = 0;
};

// The base of both socket kinds: owns the descriptor and its readiness registration with a window's queue.
class Socket
{
public:
    Socket() = default;
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool IsOpen() const { return handle_ != InvalidSocket; }
    SocketHandle Handle() const { return handle_; }

    // Reports readiness to the window's thread as messages of the given number (see
    // Platform::Windowing::SocketEvents); the socket is non-blocking from the start. Events 0 ends the report.
    bool Select(Platform::Windowing::WindowHandle window, std::uint32_t message, std::uint32_t events);

    // The bound address and port, host order; false when closed.
    bool LocalEndpoint(std::uint32_t& address, std::uint16_t& port) const;

    // Ends the readiness report and closes the descriptor; nothing when closed.
    void Close();

protected:
    // After a receive or accept: ask the queue for the next read event.
    void RequestReadEvent();
    // After a send found no room: ask the queue for one more write event.
    void RequestWriteEvent();

    SocketHandle handle_ = InvalidSocket;
    Platform::Windowing::WindowHandle window_ = Platform::Windowing::NoWindow;
};

} // namespace Platform::Net
