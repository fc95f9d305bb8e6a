#include "Core/Networking/TCPSocket.h"

namespace Core::Networking
{

TCPSocket::TCPSocket() = default;

TCPSocket::~TCPSocket()
{
    Close();
}

bool TCPSocket::Connect(EventManager* manager, Handler* owner, std::uint32_t address, std::uint16_t port)
{
    if (socket.IsOpen() || manager == nullptr)
        return false;
    eventManager = manager;
    handler = owner;
    listening = false;
    closeReported = false;
    received.Discard(received.GetSize());
    Platform::Net::ConnectStatus status = socket.Connect(address, port);
    if (status == Platform::Net::ConnectStatus::Failed)
        return false;
    if (status == Platform::Net::ConnectStatus::InProgress && !eventManager->IsCurrentThread() &&
        !socket.WaitConnected(ConnectTimeoutMs))
    {
        socket.Close();
        return false;
    }
    // On the event manager's thread the answer comes as a write event (made) or a close event (refused).
    peerAddress = address;
    peerPort = port;
    handle.store(socket.Handle());
    if (!eventManager->AddSocket(this, &socket))
    {
        handle.store(Platform::Net::InvalidSocket);
        socket.Close();
        return false;
    }
    return true;
}

bool TCPSocket::Listen(EventManager* manager, Handler* owner, std::uint32_t localAddress, std::uint16_t port)
{
    if (socket.IsOpen() || manager == nullptr)
        return false;
    eventManager = manager;
    handler = owner;
    listening = true;
    closeReported = false;
    if (!socket.Listen(localAddress, port))
    {
        listening = false;
        return false;
    }
    handle.store(socket.Handle());
    if (!eventManager->AddSocket(this, &socket))
    {
        handle.store(Platform::Net::InvalidSocket);
        socket.Close();
        listening = false;
        return false;
    }
    return true;
}

void TCPSocket::Close()
{
    if (!socket.IsOpen())
        return;
    eventManager->RemoveSocket(this, &socket);
    handle.store(Platform::Net::InvalidSocket);
    socket.Close();
    listening = false;
}

std::uint16_t TCPSocket::GetLocalPort() const
{
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    return socket.LocalEndpoint(address, port) ? port : 0;
}

std::uint32_t TCPSocket::GetPendingSendCount()
{
    Concurrency::ScopedCriticalSection guard(lock);
    return sendBuffer.GetSize() - sendOffset;
}

bool TCPSocket::Send(const void* data, std::uint32_t length)
{
    {
        Concurrency::ScopedCriticalSection guard(lock);
        if (length != 0 && (data == nullptr || !sendBuffer.Append(data, length)))
            return false;
    }
    if (eventManager != nullptr)
        eventManager->PostWrite(this, handle.load());
    return true;
}

void TCPSocket::OnAccept(SocketHandle)
{
    if (!listening)
        return;
    auto* connection = new TCPSocket();
    connection->eventManager = eventManager;
    connection->receivedLimit.store(receivedLimit.load());
    Platform::Net::IoResult accepted = socket.Accept(connection->socket, connection->peerAddress, connection->peerPort);
    if (accepted.status != Platform::Net::IoStatus::Done)
    {
        delete connection; // nothing was waiting after all, or the connection was gone already
        return;
    }
    // The connection is taken before the owner is asked, so that a refused one is closed at once instead of
    // staying in the backlog and raising the same event again and again.
    Handler* answer = handler != nullptr ? handler->HandleConnectionRequest(this, connection) : nullptr;
    if (answer == nullptr)
    {
        delete connection;
        return;
    }
    connection->handler = answer;
    connection->handle.store(connection->socket.Handle());
    if (eventManager->AddSocket(connection, &connection->socket))
    {
        answer->HandleConnectionResult(connection, false);
        return;
    }
    connection->handle.store(Platform::Net::InvalidSocket);
    connection->socket.Close();
    answer->HandleConnectionResult(connection, true);
    delete connection;
}

void TCPSocket::OnRead(SocketHandle)
{
    if (listening || closeReported)
        return;
    std::uint32_t limit = receivedLimit.load();
    if (received.GetSize() >= limit)
    {
        ReportClosed();
        return;
    }
    std::uint32_t room = limit - received.GetSize();
    std::uint32_t wanted = room < ReceiveAreaSize ? room : ReceiveAreaSize;
    Platform::Net::IoResult result = socket.Receive(receiveArea, wanted);
    if (result.status != Platform::Net::IoStatus::Done || result.bytes == 0)
        return; // the end of the stream and errors arrive as a close event
    if (!received.Append(receiveArea, static_cast<std::uint32_t>(result.bytes)))
    {
        ReportClosed(); // out of memory: the bytes cannot be kept
        return;
    }
    if (handler != nullptr)
        handler->HandleDataReceived(this, received);
}

void TCPSocket::OnWrite(SocketHandle)
{
    Concurrency::ScopedCriticalSection guard(lock);
    std::uint32_t pending = sendBuffer.GetSize() - sendOffset;
    if (pending == 0 || !socket.IsOpen())
        return;
    Platform::Net::IoResult result = socket.Send(sendBuffer.GetData() + sendOffset, pending);
    if (result.status != Platform::Net::IoStatus::Done)
        return; // unsent bytes stay; a refused send asks for the next write event
    sendOffset += static_cast<std::uint32_t>(result.bytes);
    // Sent bytes leave the front only once they are half the buffer, so a long send moves each byte at most
    // about twice instead of once per write event.
    if (sendOffset == sendBuffer.GetSize() || sendOffset > sendBuffer.GetSize() / 2)
    {
        sendBuffer.Discard(sendOffset);
        sendOffset = 0;
    }
}

void TCPSocket::OnClose(SocketHandle)
{
    ReportClosed();
}

void TCPSocket::ReportClosed()
{
    if (closeReported)
        return;
    closeReported = true;
    if (handler != nullptr)
        handler->HandleConnectionClosed(this);
}

} // namespace Core::Networking
