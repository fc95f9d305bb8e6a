#pragma once

#include "Core/Concurrency/CriticalSection.h"
#include "Core/Destructable.h"
#include "Core/EventManager.h"
#include "Core/IO/Buffer.h"
#include "Platform/Net/TcpSocket.h"

#include <atomic>
#include <cstdint>

namespace Core::Networking
{

// A stream connection or a listening endpoint driven by an event manager. A listening socket makes a new
// TCPSocket for each incoming connection and asks its owner for that connection's handler; a connection collects
// what it receives in one buffer that its owner consumes from the front, and sends from a buffer drained whenever
// the connection can take more. Addresses and ports are host-order values.
class TCPSocket : public Destructable, public EventManager::SocketHandler
{
public:
    using SocketHandle = EventManager::SocketHandle;

    class Handler
    {
    public:
        virtual ~Handler() = default;
        // A connection arrived at the listening socket and was taken into newSocket; the answer handles it, null
        // refuses it (newSocket is then deleted, which closes the connection).
        virtual Handler* HandleConnectionRequest(TCPSocket* listening, TCPSocket* newSocket) = 0;
        // After an accepted connection was set up; failed: it could not be, and the socket is deleted right after.
        virtual void HandleConnectionResult(TCPSocket* socket, bool failed) = 0;
        // New bytes were appended; the handler removes what it consumed from the front (Discard).
        virtual void HandleDataReceived(TCPSocket* socket, IO::Buffer& received) = 0;
        // The connection ended: the peer closed it (after all its data was offered), it was reset, a connection
        // attempt failed, or more arrived than the received buffer may hold. Called once; the socket stays open
        // and registered until its owner closes or deletes it.
        virtual void HandleConnectionClosed(TCPSocket* socket) = 0;
    };

    // Bytes taken from the system per read event.
    static constexpr std::uint32_t ReceiveAreaSize = 2048;
    // Most bytes the received buffer holds unless the owner sets another bound; a peer that sends more than the
    // owner consumes is treated as closed.
    static constexpr std::uint32_t DefaultReceivedLimit = 16u << 20;
    // How long a connect from another thread than the event manager's waits for the answer.
    static constexpr int ConnectTimeoutMs = 20000;

    TCPSocket();
    ~TCPSocket() override;

    // Connects to the address and port. From another thread this waits until the connection is made or refused
    // and reports which. On the event manager's own thread it does not wait: true means the attempt is under
    // way; a failure then arrives as HandleConnectionClosed, and data sent meanwhile goes out once connected.
    // False on an open socket.
    bool Connect(EventManager* eventManager, Handler* handler, std::uint32_t address, std::uint16_t port);
    // Listens on the local address and port (0: the system chooses; read it back with GetLocalPort).
    bool Listen(EventManager* eventManager, Handler* handler, std::uint32_t localAddress, std::uint16_t port);
    // Appends to the send buffer and asks for a write event; false when the buffer cannot grow. Any thread.
    bool Send(const void* data, std::uint32_t length);
    // Unregisters and closes; nothing when closed. The object may connect or listen again.
    void Close();

    // Any thread; connections accepted by a listening socket inherit its bound.
    void SetReceivedLimit(std::uint32_t bytes) { receivedLimit.store(bytes); }
    std::uint32_t GetReceivedLimit() const { return receivedLimit.load(); }

    bool IsOpen() const { return socket.IsOpen(); }
    bool IsListening() const { return listening; }
    std::uint32_t GetPeerAddress() const { return peerAddress; }
    std::uint16_t GetPeerPort() const { return peerPort; }
    std::uint16_t GetLocalPort() const;
    Handler* GetHandler() const { return handler; }
    IO::Buffer& GetReceived() { return received; }
    // Bytes still waiting in the send buffer.
    std::uint32_t GetPendingSendCount();

    void OnAccept(SocketHandle socket) override;
    void OnRead(SocketHandle socket) override;
    void OnWrite(SocketHandle socket) override;
    void OnClose(SocketHandle socket) override;

private:
    void ReportClosed();

    EventManager* eventManager = nullptr;
    Handler* handler = nullptr;
    Platform::Net::TcpSocket socket;
    std::atomic<SocketHandle> handle{Platform::Net::InvalidSocket};
    std::uint8_t receiveArea[ReceiveAreaSize] = {};
    bool listening = false;
    bool closeReported = false;
    std::uint32_t peerAddress = 0;
    std::uint16_t peerPort = 0;
    IO::Buffer received;
    std::atomic<std::uint32_t> receivedLimit{DefaultReceivedLimit};
    Concurrency::CriticalSection lock;
    IO::Buffer sendBuffer;
    std::uint32_t sendOffset = 0; // bytes at the front of sendBuffer already sent
};

} // namespace Core::Networking
