/*
 * Makes non-blocking IPv4 stream connections, by connecting out or by accepting from a listener,
 * and moves bytes over them. Connect and Listen build the descriptor in a local variable and store
 * it in handle_ only once their setup has worked, so a failed call leaves the object closed.
 * Failure turns an errno value into WouldBlock or Failed. Accept and Receive ask for the next read
 * event after their system call whatever its outcome, while Send asks for a write event only when
 * the system took less than it was offered.
 */
#include "Platform/Net/TcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform::Net
{
namespace
{
sockaddr_in Endpoint(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    endpoint.sin_addr.s_addr = htonl(address);
    return endpoint;
}

bool NoDelay(int handle)
{
    int on = 1;
    return setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

IoResult Failure(int error)
{
    IoResult result;
    result.error = error;
    result.status = (error == EAGAIN || error == EWOULDBLOCK) ? IoStatus::WouldBlock : IoStatus::Failed;
    return result;
}
} // namespace

ConnectStatus TcpSocket::Connect(std::uint32_t address, std::uint16_t port)
{
    if (IsOpen())
        return ConnectStatus::Failed;
    int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle < 0)
        return ConnectStatus::Failed;
    if (!NoDelay(handle))
    {
        ::close(handle);
        return ConnectStatus::Failed;
    }
    sockaddr_in peer = Endpoint(address, port);
    int result = ::connect(handle, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    // A non-blocking connect normally returns -1 with EINPROGRESS: the attempt goes on in the
    // background, so the descriptor is kept.
    if (result != 0 && errno != EINPROGRESS)
    {
        ::close(handle);
        return ConnectStatus::Failed;
    }
    handle_ = handle;
    listening_ = false;
    return result == 0 ? ConnectStatus::Connected : ConnectStatus::InProgress;
}

bool TcpSocket::WaitConnected(int timeoutMs)
{
    if (!IsOpen())
        return false;
    pollfd entry{handle_, POLLOUT, 0};
    int ready;
    do
        ready = ::poll(&entry, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    // poll gives 0 at the timeout, so false covers a timeout as well as an error, and the socket
    // stays open either way. A negative timeoutMs waits without limit.
    if (ready <= 0)
        return false;
    // A socket also turns writable when the attempt fails, so SO_ERROR decides. Reading it clears
    // the pending error.
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool TcpSocket::Listen(std::uint32_t address, std::uint16_t port)
{
    if (IsOpen())
        return false;
    int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle < 0)
        return false;
    int on = 1;
    sockaddr_in local = Endpoint(address, port);
    // SO_REUSEADDR has to be set before bind to influence it, so the order of this chain matters.
    if (setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(handle, SOMAXCONN) != 0)
    {
        ::close(handle);
        return false;
    }
    handle_ = handle;
    listening_ = true;
    return true;
}

IoResult TcpSocket::Accept(TcpSocket& into, std::uint32_t& peerAddress, std::uint16_t& peerPort)
{
    if (!IsOpen() || !listening_ || into.IsOpen())
        return Failure(EINVAL);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int handle;
    // On Linux an accepted descriptor does not inherit the listener's non-blocking flag, so the
    // flags are given again.
    do
        handle = ::accept4(handle_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    while (handle < 0 && errno == EINTR);
    // Copied now because RequestReadEvent may change errno.
    int error = errno;
    RequestReadEvent();
    if (handle < 0)
        return Failure(error);
    into.handle_ = handle;
    into.listening_ = false;
    peerAddress = ntohl(peer.sin_addr.s_addr);
    peerPort = ntohs(peer.sin_port);
    if (!NoDelay(handle))
    {
        // Saved before Close can change errno. By now peerAddress and peerPort have been written,
        // even though the call fails.
        int error = errno;
        into.Close();
        return Failure(error);
    }
    IoResult result;
    result.status = IoStatus::Done;
    return result;
}

IoResult TcpSocket::Receive(void* buffer, std::size_t capacity)
{
    if (!IsOpen())
        return Failure(EBADF);
    ssize_t received;
    do
        received = ::recv(handle_, buffer, capacity, 0);
    while (received < 0 && errno == EINTR);
    int error = errno;
    RequestReadEvent();
    if (received < 0)
        return Failure(error);
    IoResult result;
    result.bytes = static_cast<std::size_t>(received);
    // recv also returns 0 for a zero capacity, which says nothing about the peer, so that case is
    // Done.
    result.status = (received == 0 && capacity > 0) ? IoStatus::Ended : IoStatus::Done;
    return result;
}

IoResult TcpSocket::Send(const void* data, std::size_t length)
{
    if (!IsOpen())
        return Failure(EBADF);
    ssize_t sent;
    // Without MSG_NOSIGNAL, sending on a broken connection would raise SIGPIPE, which by default
    // ends the process.
    do
        sent = ::send(handle_, data, length, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
    {
        IoResult failed = Failure(errno);
        if (failed.status == IoStatus::WouldBlock)
            RequestWriteEvent();
        return failed;
    }
    // If 600 of 1000 bytes are taken, the result is Done with bytes 600, and the caller sends the
    // other 400 after the write event.
    if (static_cast<std::size_t>(sent) < length)
        RequestWriteEvent();
    IoResult result;
    result.status = IoStatus::Done;
    result.bytes = static_cast<std::size_t>(sent);
    return result;
}

bool TcpSocket::ShutdownSend()
{
    return IsOpen() && ::shutdown(handle_, SHUT_WR) == 0;
}

bool TcpSocket::PeerEndpoint(std::uint32_t& address, std::uint16_t& port) const
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (!IsOpen() || getpeername(handle_, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    address = ntohl(peer.sin_addr.s_addr);
    port = ntohs(peer.sin_port);
    return true;
}

} // namespace Platform::Net
