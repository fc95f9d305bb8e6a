/*
 * Drives TcpSocket over real loopback connections and checks which socket events reach a message
 * window, in which order and how often. A test creates an EventPump, lets Connection open a
 * listener, a client and an accepted server socket that report to it, then alternates socket calls
 * with Next to take the resulting events. ExpectQuiet closes most tests by showing that no event
 * is left over. The refused connect test uses the pump with bare sockets instead, since no
 * connection comes about there.
 */
#include "Platform/Net/TcpSocket.h"
#include "Platform/Windowing/MessageWindow.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

using namespace Platform::Net;
using namespace Platform::Windowing;

namespace
{
constexpr std::uint32_t SocketMessage = Messages::SocketEvent;
// Timer ids of the pump's two timers. They must differ, because Next and ExpectQuiet recognise
// their own timer by the id in wParam.
constexpr std::uintptr_t Watchdog = 0xD06;
constexpr std::uintptr_t Probe = 0xB0B;

// A socket message unpacked: the handle comes from wParam, event and error from lParam. A socket
// of -1 means that no event came, which callers test with a comparison against 0. The error is 0
// or an errno value such as ECONNRESET.
struct Event
{
    int socket;
    std::uint32_t event;
    std::uint32_t error;
};

// Collects the socket events of the calling thread's queue for one message window.
class EventPump
{
public:
    // The pump reads messages straight from GetMessage and does not dispatch them, so the window
    // procedure has nothing to do.
    EventPump() : window_(CreateMessageWindow([](const Message&) -> std::intptr_t { return 0; })) {}
    // The pump owns the window, so pass it by reference: a copy would destroy the same window
    // twice. Tests declare it before their sockets, so it is destroyed after them.
    ~EventPump() { DestroyWindow(window_); }
    WindowHandle Window() const { return window_; }

    // The next socket event; fails the test (and returns an empty event) after 1.5 s.
    Event Next()
    {
        SetTimer(window_, Watchdog, 1500);
        Message message;
        Event result{-1, 0, 0};
        // Messages other than socket events and the watchdog are taken and dropped. If GetMessage
        // returns false, the loop ends too and the empty event is returned without a recorded
        // failure.
        while (GetMessage(message))
        {
            if (message.message == SocketMessage)
            {
                result = Event{static_cast<int>(message.wParam), SocketEvents::EventOf(message.lParam),
                               SocketEvents::ErrorOf(message.lParam)};
                break;
            }
            if (message.message == Messages::Timer && message.wParam == Watchdog)
            {
                ADD_FAILURE() << "no socket event in time";
                break;
            }
        }
        // Stopped on both ways out, so that a later wait does not meet the watchdog of this one.
        KillTimer(window_, Watchdog);
        return result;
    }

    // Proves that no socket event is waiting: a short timer fires three times with no socket event between.
    void ExpectQuiet()
    {
        SetTimer(window_, Probe, 1);
        int fired = 0;
        Message message;
        // GetMessage would block on an empty queue; the repeating timer gives the loop its end. An
        // unexpected socket event is reported but does not stop the count, so several of them are
        // all listed.
        while (fired < 3 && GetMessage(message))
        {
            if (message.message == SocketMessage)
                ADD_FAILURE() << "unexpected socket event " << SocketEvents::EventOf(message.lParam) << " on "
                              << message.wParam;
            else if (message.message == Messages::Timer && message.wParam == Probe)
                ++fired;
        }
        KillTimer(window_, Probe);
    }

private:
    WindowHandle window_;
};

// A listener on loopback with an accepted connection to a client; every socket reports to the pump.
struct Connection
{
    TcpSocket listener, client, server;
    bool Open(EventPump& pump)
    {
        std::uint32_t address;
        std::uint16_t port;
        // Port 0 lets the system pick a free port, which LocalEndpoint then reads back for the
        // client to connect to.
        if (!listener.Listen(LoopbackAddress, 0) || !listener.LocalEndpoint(address, port) ||
            !listener.Select(pump.Window(), SocketMessage, SocketEvents::All))
            return false;
        // Only Failed is an error here: a connect still in progress is normal, and its completion
        // shows up below as the client's write event.
        if (client.Connect(LoopbackAddress, port) == ConnectStatus::Failed ||
            !client.Select(pump.Window(), SocketMessage, SocketEvents::All))
            return false;
        bool accepted = false, writable = false;
        // The accept and the client's write event can come in either order, so each sets its own
        // flag. Other events are skipped, and the empty event of a timed-out Next ends the
        // attempt.
        while (!accepted || !writable)
        {
            Event event = pump.Next();
            if (event.socket == listener.Handle() && event.event == SocketEvents::Accept)
            {
                std::uint32_t peer;
                std::uint16_t peerPort;
                if (listener.Accept(server, peer, peerPort).status != IoStatus::Done || peer != LoopbackAddress)
                    return false;
                accepted = true;
            }
            else if (event.socket == client.Handle() && event.event == SocketEvents::Write)
                writable = true;
            else if (event.socket < 0)
                return false;
        }
        // Write is left out, so the first event a test sees after the client sends is the server's
        // read and not a write event of the server.
        return server.Select(pump.Window(), SocketMessage, SocketEvents::Read | SocketEvents::Close);
    }
};
} // namespace

TEST(TcpSocketTests, ConnectAcceptAndExchangeData)
{
    EventPump pump;
    Connection connection;
    ASSERT_TRUE(connection.Open(pump));

    std::uint32_t address;
    std::uint16_t port, clientPort;
    ASSERT_TRUE(connection.server.PeerEndpoint(address, port));
    ASSERT_TRUE(connection.client.LocalEndpoint(address, clientPort));
    // Both ends must name the same port: the peer of the accepted socket is the client's local
    // endpoint.
    EXPECT_EQ(port, clientPort);

    ASSERT_EQ(connection.client.Send("hello", 5).bytes, 5u);
    Event event = pump.Next();
    EXPECT_EQ(event.socket, connection.server.Handle());
    ASSERT_EQ(event.event, SocketEvents::Read);
    char buffer[16];
    IoResult got = connection.server.Receive(buffer, sizeof buffer);
    ASSERT_EQ(got.status, IoStatus::Done);
    EXPECT_EQ(std::string(buffer, got.bytes), "hello");
    // The write event came once after connecting; with nothing waiting to be sent there is no other event.
    pump.ExpectQuiet();
}

TEST(TcpSocketTests, PeerCloseIsReportedOnceAfterTheLastData)
{
    EventPump pump;
    Connection connection;
    ASSERT_TRUE(connection.Open(pump));
    ASSERT_EQ(connection.client.Send("tail", 4).bytes, 4u);
    // Ends only the sending direction; the four bytes already sent must still arrive before the
    // close is reported.
    ASSERT_TRUE(connection.client.ShutdownSend());

    std::string received;
    bool closed = false;
    while (!closed)
    {
        Event event = pump.Next();
        ASSERT_EQ(event.socket, connection.server.Handle());
        if (event.event == SocketEvents::Close)
        {
            EXPECT_EQ(event.error, 0u);
            closed = true;
            break;
        }
        ASSERT_EQ(event.event, SocketEvents::Read);
        char buffer[2]; // two bytes per event: the data takes more than one read
        IoResult got = connection.server.Receive(buffer, sizeof buffer);
        // Any other status adds nothing, and the loop goes on until the close event. With two
        // bytes per read, "tail" needs at least two read events, so unread data must raise a
        // further one.
        if (got.status == IoStatus::Done)
            received.append(buffer, got.bytes);
    }
    EXPECT_EQ(received, "tail");
    char buffer[4];
    // After the close event the end of the stream can still be read as a status of its own,
    // distinct from WouldBlock and Failed.
    EXPECT_EQ(connection.server.Receive(buffer, sizeof buffer).status, IoStatus::Ended);
    pump.ExpectQuiet(); // no second close, no endless read events at the end of the stream
}

TEST(TcpSocketTests, ResetIsReportedAsCloseWithTheError)
{
    EventPump pump;
    Connection connection;
    ASSERT_TRUE(connection.Open(pump));
    ASSERT_EQ(connection.server.Send("x", 1).bytes, 1u); // unread data makes close send a reset
    // Wait until the byte has reached the client, then close it unread.
    ASSERT_EQ(pump.Next().socket, connection.client.Handle());
    connection.client.Close();
    Event event = pump.Next();
    ASSERT_EQ(event.socket, connection.server.Handle());
    EXPECT_EQ(event.event, SocketEvents::Close);
    EXPECT_EQ(event.error, static_cast<std::uint32_t>(ECONNRESET));
    pump.ExpectQuiet();
}

TEST(TcpSocketTests, RefusedConnectReportsCloseWithTheError)
{
    EventPump pump;
    // A port that was just free: bind, read it back, close.
    TcpSocket probe;
    ASSERT_TRUE(probe.Listen(LoopbackAddress, 0));
    std::uint32_t address;
    std::uint16_t port;
    ASSERT_TRUE(probe.LocalEndpoint(address, port));
    probe.Close();

    TcpSocket client;
    ConnectStatus status = client.Connect(LoopbackAddress, port);
    // Loopback may refuse within the call or afterwards, and both are accepted. SUCCEED does not
    // leave the test, so the blocking part below runs in either case.
    if (status == ConnectStatus::Failed)
        SUCCEED() << "refused at once";
    else
    {
        ASSERT_EQ(status, ConnectStatus::InProgress);
        // Selecting comes after Connect, so the refusal may have happened already; the close event
        // has to arrive even then.
        ASSERT_TRUE(client.Select(pump.Window(), SocketMessage, SocketEvents::All));
        Event event = pump.Next();
        EXPECT_EQ(event.event, SocketEvents::Close);
        EXPECT_EQ(event.error, static_cast<std::uint32_t>(ECONNREFUSED));
    }
    TcpSocket blocking;
    ASSERT_NE(blocking.Connect(LoopbackAddress, port), ConnectStatus::Connected);
    // Covers the path without a window. A connect refused at once may leave the socket closed, and
    // then WaitConnected is not called; otherwise the wait itself must report failure.
    EXPECT_FALSE(blocking.IsOpen() && blocking.WaitConnected(1000));
}

TEST(TcpSocketTests, FullSendBufferAsksForOneMoreWriteEvent)
{
    EventPump pump;
    Connection connection;
    ASSERT_TRUE(connection.Open(pump));
    // Fill the connection until the system refuses more.
    std::vector<char> chunk(1 << 16, 'z');
    std::size_t sent = 0;
    for (;;)
    {
        IoResult result = connection.client.Send(chunk.data(), chunk.size());
        if (result.status == IoStatus::WouldBlock)
            break;
        ASSERT_EQ(result.status, IoStatus::Done);
        // A send may take only part of the chunk, so the accepted bytes are summed rather than the
        // chunks counted.
        sent += result.bytes;
        // Bounds the loop at 256 MiB, so a socket that never reports WouldBlock fails the test
        // instead of running on.
        ASSERT_LT(sent, std::size_t{256} << 20) << "the connection never filled";
    }
    // Drain on the other side; the refused sender then hears one write event.
    std::size_t drained = 0;
    bool writable = false;
    std::vector<char> buffer(1 << 16);
    // Both conditions are needed: the write event can come while data is still waiting on the
    // server, and the last data can be read before the write event is taken.
    while (!writable || drained < sent)
    {
        Event event = pump.Next();
        ASSERT_GE(event.socket, 0);
        if (event.socket == connection.server.Handle() && event.event == SocketEvents::Read)
        {
            IoResult got = connection.server.Receive(buffer.data(), buffer.size());
            if (got.status == IoStatus::Done)
                drained += got.bytes;
        }
        else if (event.socket == connection.client.Handle() && event.event == SocketEvents::Write)
        {
            EXPECT_FALSE(writable) << "a second write event without a refused send";
            writable = true;
        }
    }
    EXPECT_EQ(drained, sent);
    pump.ExpectQuiet();
}
