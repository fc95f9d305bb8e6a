#include "Core/Networking/UDPSocket.h"

#include <cstring>
#include <new>

namespace Core::Networking
{

namespace
{

// What a queued datagram takes: its bytes and the record that holds them (so that empty datagrams count too).
std::uint64_t Charge(std::uint32_t length)
{
    return std::uint64_t(length) + 64;
}

} // namespace

UDPSocket::UDPSocket() = default;

UDPSocket::~UDPSocket()
{
    Close();
    Concurrency::ScopedCriticalSection guard(lock);
    queue.Clear();
    queuedBytes = 0;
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
    receiveBuffer.reset(new (std::nothrow) std::uint8_t[std::size_t(maximumMessageSize) * ReceiveBatch]);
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
    {
        Concurrency::ScopedCriticalSection guard(lock);
        if (queuedBytes + Charge(length) > MaximumQueuedBytes)
            return false;
    }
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
        if (queuedBytes + Charge(length) > MaximumQueuedBytes)
        {
            delete message;
            return false;
        }
        if (!queue.AddOwned(message))
            return true; // dropped; the list released it
        queuedBytes += Charge(length);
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
    Platform::Net::UdpSocket::BatchEntry entries[ReceiveBatch];
    for (std::size_t i = 0; i < ReceiveBatch; ++i)
    {
        entries[i].buffer = receiveBuffer.get() + i * maximumMessageSize;
        entries[i].capacity = maximumMessageSize;
    }
    const Platform::Net::IoResult result = socket.ReceiveBatch(entries, ReceiveBatch);
    if (result.status != Platform::Net::IoStatus::Done || handler == nullptr)
        return;
    // Empty datagrams and datagrams for another address of the port are dropped. An owner that closes the socket
    // while it handles one ends the batch: the buffers went with it.
    const std::uint8_t* const buffers = receiveBuffer.get();
    for (std::size_t i = 0; i < result.bytes && receiveBuffer.get() == buffers && socket.IsOpen(); ++i)
    {
        const Platform::Net::UdpSocket::BatchEntry& entry = entries[i];
        if (entry.status == Platform::Net::IoStatus::Done && entry.bytes != 0)
            handler->HandleDataReceived(this, entry.info.sourceAddress, entry.info.sourcePort,
                                        static_cast<const std::uint8_t*>(entry.buffer),
                                        static_cast<std::uint32_t>(entry.bytes));
    }
}

void UDPSocket::OnWrite(SocketHandle)
{
    Concurrency::ScopedCriticalSection guard(lock);
    if (queue.IsEmpty() || !socket.IsOpen())
        return;
    Message* message = queue[0];
    socket.SendTo(message->address, message->port, message->data.get(), message->length);
    queuedBytes -= Charge(message->length);
    queue.RemoveAt(0); // sent or lost; there is no retry
}

void UDPSocket::OnClose(SocketHandle) {}

} // namespace Core::Networking
