#include "Platform/Net/Socket.h"

#include "Platform/Windowing/MessageWindow.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform::Net
{

Socket::~Socket()
{
    Close();
}

bool Socket::Select(Platform::Windowing::WindowHandle window, std::uint32_t message, std::uint32_t events)
{
    if (!IsOpen())
        return false;
    if (window_ != Platform::Windowing::NoWindow && window_ != window)
    {
        if (auto previous = Platform::Windowing::QueueOfWindow(window_))
            previous->WatchSocket(handle_, window_, 0, 0);
    }
    auto queue = Platform::Windowing::QueueOfWindow(window);
    if (!queue || !queue->WatchSocket(handle_, window, message, events))
    {
        window_ = Platform::Windowing::NoWindow;
        return false;
    }
    window_ = events == 0 ? Platform::Windowing::NoWindow : window;
    return true;
}

bool Socket::LocalEndpoint(std::uint32_t& address, std::uint16_t& port) const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (!IsOpen() || getsockname(handle_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return false;
    address = ntohl(local.sin_addr.s_addr);
    port = ntohs(local.sin_port);
    return true;
}

void Socket::Close()
{
    if (!IsOpen())
        return;
    if (window_ != Platform::Windowing::NoWindow)
    {
        if (auto queue = Platform::Windowing::QueueOfWindow(window_))
            queue->WatchSocket(handle_, window_, 0, 0);
        window_ = Platform::Windowing::NoWindow;
    }
    ::close(handle_);
    handle_ = InvalidSocket;
}

void Socket::RequestReadEvent()
{
    if (window_ == Platform::Windowing::NoWindow)
        return;
    if (auto queue = Platform::Windowing::QueueOfWindow(window_))
        queue->EnableRead(handle_);
}

void Socket::RequestWriteEvent()
{
    if (window_ == Platform::Windowing::NoWindow)
        return;
    if (auto queue = Platform::Windowing::QueueOfWindow(window_))
        queue->EnableWrite(handle_);
}

} // namespace Platform::Net
