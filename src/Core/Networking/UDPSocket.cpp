#include "Core/Networking/UDPSocket.h"

#include <cstring>
#include <new>

namespace Core::Networking
{

UDPSocket::UDPSocket() = default;

UDPSocket::~UDPSocket()
{
    Close();
    Concurrency::ScopedCriticalSection guard(lock);
    queue.Clear();
}

bool UDPSocket::Open(EventManager* manager, Handler* owner, std::uint32_t localAddress, std::uint32_t destination,
                     std::uint16_t localPort, std::uint16_t destinationPortNumber)
{
    if (socket.IsOpen() || manager == nullptr)
        return false;
    eventManager = manager;
    handler = owner;
    destinationAddress = destination;
    destinationPort = destinationPortNumber;
    receiveBuffer.reset(new (std::nothrow) std::uint8_t[maximumMessageSize]());
    if (!receiveBuffer || !socket.Open(localAddress, localPort))
    {
        receiveBuffer.reset();
        return false;
    }
    handle.store(socket.Handle());
    if (!eventManager->AddSocket(this, &socket))
    {
        socket.Close();
        handle.store(Platform::Net::InvalidSocket);
        receiveBuffer.reset();
        return false;
    }
    return true;
}

bool UDPSocket::JoinMulticastGroup(std::uint32_t interfaceAddress, std::uint32_t groupAddress)
{
    return socket.JoinMulticastGroup(interfaceAddress, groupAddress);
}

bool UDPSocket::SetReceiveBufferSize(int bytes)
{
    return socket.SetReceiveBufferSize(bytes);
}

void UDPSocket::Close()
{
    if (!socket.IsOpen())
        return;
    eventManager->RemoveSocket(this, &socket);
    handle.store(Platform::Net::InvalidSocket);
    socket.Close();
    receiveBuffer.reset();
}

std::uint16_t UDPSocket::GetLocalPort() const
{
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    return socket.LocalEndpoint(address, port) ? port : 0;
}

std::uint32_t UDPSocket::GetQueuedCount()
{
    Concurrency::ScopedCriticalSection guard(lock);
    return queue.Count();
}

bool UDPSocket::Send(std::uint32_t address, std::uint16_t port, const void* data, std::uint32_t length)
{
    if (length > maximumMessageSize)
        return false;
    auto* message = new (std::nothrow) Message();
    if (message == nullptr)
        return true; // dropped
    message->address = address;
    message->port = port;
    message->length = length;
    message->data.reset(new (std::nothrow) std::uint8_t[length == 0 ? 1 : length]);
    if (!message->data)
    {
        delete message;
        return true; // dropped
    }
    if (length != 0)
        std::memcpy(message->data.get(), data, length);
    {
        Concurrency::ScopedCriticalSection guard(lock);
        if (!queue.AddOwned(message))
            return true; // dropped; the list released it
    }
    if (eventManager != nullptr)
        eventManager->PostWrite(this, handle.load());
    return true;
}

void UDPSocket::OnAccept(SocketHandle) {}

void UDPSocket::OnRead(SocketHandle)
{
    if (!receiveBuffer)
        return;
    Platform::Net::DatagramInfo info;
    Platform::Net::IoResult result = socket.Receive(receiveBuffer.get(), maximumMessageSize, info);
    // Empty datagrams, datagrams for another address of the port and receive errors are dropped.
    if (result.status != Platform::Net::IoStatus::Done || result.bytes == 0 || handler == nullptr)
        return;
    handler->HandleDataReceived(this, info.sourceAddress, info.sourcePort, receiveBuffer.get(),
                                static_cast<std::uint32_t>(result.bytes));
}

void UDPSocket::OnWrite(SocketHandle)
{
    Concurrency::ScopedCriticalSection guard(lock);
    if (queue.IsEmpty() || !socket.IsOpen())
        return;
    Message* message = queue[0];
    socket.SendTo(message->address, message->port, message->data.get(), message->length);
    queue.RemoveAt(0); // sent or lost; there is no retry
}

void UDPSocket::OnClose(SocketHandle) {}

} // namespace Core::Networking
