#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/EventManager.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Platform/Net/UdpSocket.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Core::Networking
{

// The datagram endpoint of the network providers: binds an IPv4 address and port, may join multicast groups,
// hands every datagram it receives to its owner on the event manager's thread, and sends queued datagrams one per
// write event. One read event takes every datagram waiting, up to ReceiveBatch of them, with one system call, and
// hands them to the owner one after the other in the order they arrived. Addresses and ports are host-order values; address 0 means every interface.
class UDPSocket : public Destructable, public EventManager::SocketHandler
{
public:
    using SocketHandle = EventManager::SocketHandle;

    // The most datagrams one read event takes.
    static constexpr std::size_t ReceiveBatch = 32;

    class Handler
    {
    public:
        virtual ~Handler() = default;
        // The data lies in the socket's receive buffer and is valid only during the call.
        virtual void HandleDataReceived(UDPSocket* socket, std::uint32_t address, std::uint16_t port,
                                        const std::uint8_t* data, std::uint32_t length) = 0;
    };

    // A datagram waiting to be sent.
    class Message : public Destructable
    {
    public:
        std::uint32_t address = 0;
        std::uint16_t port = 0;
        std::unique_ptr<std::uint8_t[]> data;
        std::uint32_t length = 0;
    };

    UDPSocket();
    ~UDPSocket() override;

    // Opens and registers with the event manager; false when already open or a step fails.
    bool Open(EventManager* eventManager, Handler* handler, std::uint32_t localAddress,
              std::uint32_t destinationAddress, std::uint16_t localPort, std::uint16_t destinationPort);
    bool JoinMulticastGroup(std::uint32_t interfaceAddress, std::uint32_t groupAddress);
    // Asks for a larger receive buffer, for owners that take many datagrams per second; false when refused.
    bool SetReceiveBufferSize(int bytes);
    // Unregisters and closes; queued datagrams stay queued.
    void Close();

    // What the datagrams waiting to be sent may hold together, each counted with 64 bytes for its record. They go
    // out one per write event; a socket that is closed, or a sender faster than the network, would otherwise keep
    // copies without end.
    static constexpr std::uint64_t MaximumQueuedBytes = std::uint64_t(8) << 20;

    // Queues a copy of the datagram and asks the event manager to send it; false when it is longer than the
    // largest datagram or the datagrams waiting would hold more than MaximumQueuedBytes with it (it is dropped).
    // Any thread.
    bool Send(std::uint32_t address, std::uint16_t port, const void* data, std::uint32_t length);

    bool IsOpen() const { return socket.IsOpen(); }
    std::uint32_t GetDestinationAddress() const { return destinationAddress; }
    std::uint16_t GetDestinationPort() const { return destinationPort; }
    std::uint32_t GetMaximumMessageSize() const { return maximumMessageSize; }
    // The bound port (the system's choice after opening with port 0); 0 when closed.
    std::uint16_t GetLocalPort() const;
    std::uint32_t GetQueuedCount();

    void OnAccept(SocketHandle socket) override;
    void OnRead(SocketHandle socket) override;
    void OnWrite(SocketHandle socket) override;
    void OnClose(SocketHandle socket) override;

private:
    EventManager* eventManager = nullptr;
    Handler* handler = nullptr;
    Platform::Net::UdpSocket socket;
    std::atomic<SocketHandle> handle{Platform::Net::InvalidSocket};
    std::uint32_t destinationAddress = 0;
    std::uint16_t destinationPort = 0;
    std::uint32_t maximumMessageSize = static_cast<std::uint32_t>(Platform::Net::UdpSocket::MaximumMessageSize);
    // ReceiveBatch buffers of the largest datagram each, one after the other (left uninitialised: the system
    // writes only what arrives, and only the pages it writes take memory).
    std::unique_ptr<std::uint8_t[]> receiveBuffer;
    Concurrency::CriticalSection lock;
    Types::Collections::PtrArrayList<Message> queue;
    std::uint64_t queuedBytes = 0; // what the queued datagrams count for, under the lock
};

} // namespace Core::Networking
