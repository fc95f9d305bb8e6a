#pragma once

#include "Platform/Net/Socket.h"

#include <cstddef>
#include <cstdint>

namespace Platform::Net
{

enum class ConnectStatus
{
    Connected,
    InProgress, // completes with a write event (connected) or a close event carrying the error
    Failed
};

// An IPv4 stream socket, non-blocking from the start, with Nagle's algorithm off on connections.
class TcpSocket : public Socket
{
public:
    // Starts a connection to the address and port (host order) without waiting. Failed when the socket is open
    // already, cannot be made, or the attempt was refused at once.
    ConnectStatus Connect(std::uint32_t address, std::uint16_t port);
    // Waits until a connection in progress is made or refused, or the limit (milliseconds) passes.
    bool WaitConnected(int timeoutMs);

    // Binds (with address reuse) and listens with the largest backlog the system allows.
    bool Listen(std::uint32_t address, std::uint16_t port);
    bool IsListening() const { return listening_; }

    // Takes one pending connection into the closed socket `into`. WouldBlock when none is waiting.
    IoResult Accept(TcpSocket& into, std::uint32_t& peerAddress, std::uint16_t& peerPort);

    // Ended when the peer closed its side and everything before has been read.
    IoResult Receive(void* buffer, std::size_t capacity);
    // Sends what the system takes now (possibly less than length); on WouldBlock or a short send, one more write
    // event is requested from the queue the socket reports to.
    IoResult Send(const void* data, std::size_t length);

    // Ends the sending side; the peer then sees the end of the stream.
    bool ShutdownSend();

    bool PeerEndpoint(std::uint32_t& address, std::uint16_t& port) const;

private:
    bool listening_ = false;
};

} // namespace Platform::Net
