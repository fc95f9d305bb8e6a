#include "Core/Networking/TCPSocket.h"

#include "Platform/Net/TcpSocket.h"
#include "Platform/System/Thread.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

using Core::EventManager;
using Core::Networking::TCPSocket;
using TestSupport::Waiting;
namespace Net = Platform::Net;

namespace
{
// The owner of a listening socket and of the connections it accepts, recording what happens to them.
struct Owner : TCPSocket::Handler
{
    Waiting& waiting;
    std::atomic<bool> refuse{false};
    bool consume = true; // take everything received from the front, as a protocol parser would
    std::vector<std::unique_ptr<TCPSocket>> accepted;
    std::vector<std::uint32_t> growth; // received-buffer size after each data call
    std::string consumed;
    int requests = 0, results = 0, failedResults = 0, closes = 0;
    std::uint32_t thread = 0;

    explicit Owner(Waiting& waiting) : waiting(waiting) {}

    Handler* HandleConnectionRequest(TCPSocket*, TCPSocket*) override
    {
        waiting.Update([&] { ++requests; });
        return refuse ? nullptr : this;
    }
    void HandleConnectionResult(TCPSocket* socket, bool failed) override
    {
        waiting.Update([&] {
            ++results;
            if (failed)
                ++failedResults;
            else
                accepted.emplace_back(socket);
        });
    }
    void HandleDataReceived(TCPSocket*, Core::IO::Buffer& received) override
    {
        waiting.Update([&] {
            growth.push_back(received.GetSize());
            if (consume)
                consumed.append(reinterpret_cast<const char*>(received.GetData()), received.GetSize());
            thread = Platform::System::GetCurrentThreadId();
        });
        if (consume)
            received.Discard(received.GetSize());
    }
    void HandleConnectionClosed(TCPSocket*) override
    {
        waiting.Update([&] { ++closes; });
    }
};

class TCPSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.reset(EventManager::Create(Core::Types::String(u"TCP")));
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(listener.Listen(manager.get(), &owner, Net::LoopbackAddress, 0));
        port = listener.GetLocalPort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        listener.Close();
        owner.accepted.clear();
    }
    // A plain client connection, read with poll on the test thread.
    bool ConnectClient(Net::TcpSocket& client)
    {
        Net::ConnectStatus status = client.Connect(Net::LoopbackAddress, port);
        return status == Net::ConnectStatus::Connected ||
               (status == Net::ConnectStatus::InProgress && client.WaitConnected(1500));
    }
    TCPSocket* WaitForAccepted(std::size_t count)
    {
        if (!waiting.WaitFor([&] { return owner.accepted.size() >= count; }))
            return nullptr;
        std::lock_guard lock(waiting.mutex);
        return owner.accepted[count - 1].get();
    }

    std::unique_ptr<EventManager> manager;
    Waiting waiting;
    Owner owner{waiting};
    TCPSocket listener;
    std::uint16_t port = 0;
};

// Reads from a plain socket until count bytes arrived or 1.5 s passed without progress.
std::string ReadExactly(Net::TcpSocket& socket, std::size_t count)
{
    std::string result;
    std::vector<char> buffer(1 << 16);
    while (result.size() < count)
    {
        pollfd entry{socket.Handle(), POLLIN, 0};
        if (::poll(&entry, 1, 1500) != 1)
            break;
        Net::IoResult got = socket.Receive(buffer.data(), buffer.size());
        if (got.status == Net::IoStatus::Done)
            result.append(buffer.data(), got.bytes);
        else if (got.status != Net::IoStatus::WouldBlock)
            break;
    }
    return result;
}
} // namespace

TEST_F(TCPSocketTest, AcceptsWithThePeerAndDeliversDataInPiecesKeepingWhatIsNotConsumed)
{
    owner.consume = false;
    Net::TcpSocket client;
    ASSERT_TRUE(ConnectClient(client));
    TCPSocket* connection = WaitForAccepted(1);
    ASSERT_NE(connection, nullptr);
    std::uint32_t address;
    std::uint16_t clientPort;
    ASSERT_TRUE(client.LocalEndpoint(address, clientPort));
    EXPECT_EQ(connection->GetPeerAddress(), Net::LoopbackAddress);
    EXPECT_EQ(connection->GetPeerPort(), clientPort);
    EXPECT_EQ(connection->GetHandler(), &owner);
    EXPECT_FALSE(connection->IsListening());
    {
        std::lock_guard lock(waiting.mutex);
        EXPECT_EQ(owner.requests, 1);
        EXPECT_EQ(owner.failedResults, 0);
    }

    // 5000 bytes at once; the handler consumes nothing, so the buffer keeps growing by at most 2048 per call.
    std::string payload(5000, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i % 251);
    ASSERT_EQ(client.Send(payload.data(), payload.size()).bytes, payload.size());
    ASSERT_TRUE(waiting.WaitFor([&] { return !owner.growth.empty() && owner.growth.back() == 5000; }));
    std::lock_guard lock(waiting.mutex);
    std::uint32_t previous = 0;
    for (auto size : owner.growth)
    {
        EXPECT_GT(size, previous);
        EXPECT_LE(size - previous, TCPSocket::ReceiveAreaSize);
        previous = size;
    }
    EXPECT_GE(owner.growth.size(), 3u);
    EXPECT_EQ(std::memcmp(connection->GetReceived().GetData(), payload.data(), payload.size()), 0);
    EXPECT_EQ(owner.thread, manager->GetThreadId());
}

TEST_F(TCPSocketTest, ConsumedBytesLeaveTheFrontAndTheRestStays)
{
    owner.consume = false;
    Net::TcpSocket client;
    ASSERT_TRUE(ConnectClient(client));
    TCPSocket* connection = WaitForAccepted(1);
    ASSERT_NE(connection, nullptr);
    ASSERT_EQ(client.Send("abcdef", 6).bytes, 6u);
    ASSERT_TRUE(waiting.WaitFor([&] { return !owner.growth.empty() && owner.growth.back() == 6; }));
    struct Consume : Core::WindowThread::Action
    {
        TCPSocket* socket;
        std::uint32_t count;
        void Run() override { socket->GetReceived().Discard(std::min(count, socket->GetReceived().GetSize())); }
    } consume;
    consume.socket = connection;
    consume.count = 4;
    ASSERT_TRUE(manager->RunAction(consume));
    ASSERT_EQ(connection->GetReceived().GetSize(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(connection->GetReceived().GetData()), 2), "ef");
    ASSERT_EQ(client.Send("gh", 2).bytes, 2u);
    ASSERT_TRUE(waiting.WaitFor([&] { return owner.growth.back() == 4; }));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(connection->GetReceived().GetData()), 4), "efgh");
    consume.count = 100;
    ASSERT_TRUE(manager->RunAction(consume));
    EXPECT_EQ(connection->GetReceived().GetSize(), 0u);
}

TEST_F(TCPSocketTest, TenMegabyteWriteCompletesInOrder)
{
    Net::TcpSocket client;
    ASSERT_TRUE(ConnectClient(client));
    TCPSocket* connection = WaitForAccepted(1);
    ASSERT_NE(connection, nullptr);
    constexpr std::size_t size = 10u << 20;
    std::string payload(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        payload[i] = static_cast<char>((i * 131) >> 8);
    // Two sends before any write event: both go out, in order.
    ASSERT_TRUE(connection->Send(payload.data(), size / 2));
    ASSERT_TRUE(connection->Send(payload.data() + size / 2, size - size / 2));
    std::string got = ReadExactly(client, size);
    ASSERT_EQ(got.size(), size);
    EXPECT_TRUE(got == payload);
    EXPECT_EQ(connection->GetPendingSendCount(), 0u);
}

TEST_F(TCPSocketTest, PeerCloseIsReportedOnceAfterItsData)
{
    Net::TcpSocket client;
    ASSERT_TRUE(ConnectClient(client));
    TCPSocket* connection = WaitForAccepted(1);
    ASSERT_NE(connection, nullptr);
    ASSERT_EQ(client.Send("bye", 3).bytes, 3u);
    client.Close();
    ASSERT_TRUE(waiting.WaitFor([&] { return owner.closes == 1; }));
    // The socket stays open for its owner, and no second close follows (a later connection proves the event
    // manager went on meanwhile).
    EXPECT_TRUE(connection->IsOpen());
    Net::TcpSocket second;
    ASSERT_TRUE(ConnectClient(second));
    ASSERT_NE(WaitForAccepted(2), nullptr);
    second.Close();
    ASSERT_TRUE(waiting.WaitFor([&] { return owner.closes == 2; }));
    std::lock_guard lock(waiting.mutex);
    EXPECT_EQ(owner.consumed, "bye");
    EXPECT_EQ(owner.closes, 2);
}

TEST_F(TCPSocketTest, RefusedConnectionIsClosedAndTheListenerGoesOn)
{
    owner.refuse = true;
    Net::TcpSocket refused;
    ASSERT_TRUE(ConnectClient(refused));
    // The refused connection is closed from the far side: the client reads the end of the stream.
    pollfd entry{refused.Handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 1500), 1);
    char byte;
    Net::IoResult result = refused.Receive(&byte, 1);
    EXPECT_TRUE(result.status == Net::IoStatus::Ended || result.status == Net::IoStatus::Failed);
    {
        std::lock_guard lock(waiting.mutex);
        EXPECT_EQ(owner.requests, 1);
        EXPECT_EQ(owner.results, 0);
    }
    owner.refuse = false;
    Net::TcpSocket accepted;
    ASSERT_TRUE(ConnectClient(accepted));
    ASSERT_NE(WaitForAccepted(1), nullptr);
    std::lock_guard lock(waiting.mutex);
    EXPECT_EQ(owner.requests, 2);
}

TEST_F(TCPSocketTest, ConnectFromAnotherThreadWaitsAndAnOpenSocketCannotConnectAgain)
{
    TCPSocket socket;
    Owner clientOwner(waiting);
    ASSERT_TRUE(socket.Connect(manager.get(), &clientOwner, Net::LoopbackAddress, port));
    EXPECT_TRUE(socket.IsOpen());
    EXPECT_EQ(socket.GetPeerPort(), port);
    EXPECT_FALSE(socket.Connect(manager.get(), &clientOwner, Net::LoopbackAddress, port));
    TCPSocket* server = WaitForAccepted(1);
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(socket.Send("ping", 4));
    ASSERT_TRUE(waiting.WaitFor([&] { return owner.consumed == "ping"; }));
    ASSERT_TRUE(server->Send("pong", 4));
    ASSERT_TRUE(waiting.WaitFor([&] { return clientOwner.consumed == "pong"; }));
    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
}

TEST_F(TCPSocketTest, ConnectOnTheEventManagerThreadDoesNotWaitAndReportsRefusalAsClose)
{
    // A port that was free a moment ago.
    Net::TcpSocket probe;
    ASSERT_TRUE(probe.Listen(Net::LoopbackAddress, 0));
    std::uint32_t address;
    std::uint16_t freePort;
    ASSERT_TRUE(probe.LocalEndpoint(address, freePort));
    probe.Close();

    TCPSocket refused, accepted;
    Owner clientOwner(waiting);
    struct ConnectBoth : Core::WindowThread::Action
    {
        TCPSocket *refused, *accepted;
        Owner* owner;
        EventManager* manager;
        std::uint16_t freePort, port;
        bool refusedStarted = false, acceptedStarted = false;
        void Run() override
        {
            refusedStarted = refused->Connect(manager, owner, Net::LoopbackAddress, freePort);
            acceptedStarted = accepted->Connect(manager, owner, Net::LoopbackAddress, port);
            // Queued before the connection is made; it goes out once it is.
            accepted->Send("early", 5);
        }
    } action;
    action.refused = &refused;
    action.accepted = &accepted;
    action.owner = &clientOwner;
    action.manager = manager.get();
    action.freePort = freePort;
    action.port = port;
    ASSERT_TRUE(manager->RunAction(action));
    if (action.refusedStarted)
    {
        ASSERT_TRUE(waiting.WaitFor([&] { return clientOwner.closes == 1; }));
    }
    ASSERT_TRUE(action.acceptedStarted);
    ASSERT_TRUE(waiting.WaitFor([&] { return owner.consumed == "early"; }));
    refused.Close();
    accepted.Close();
}

TEST_F(TCPSocketTest, ReceivedBufferHasABoundBeyondWhichTheConnectionCountsAsClosed)
{
    owner.consume = false;
    listener.SetReceivedLimit(10000); // connections accepted from now on inherit it
    Net::TcpSocket client;
    ASSERT_TRUE(ConnectClient(client));
    TCPSocket* connection = WaitForAccepted(1);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->GetReceivedLimit(), 10000u);
    std::string payload(30000, 'b');
    std::size_t sent = 0;
    while (sent < payload.size())
    {
        Net::IoResult result = client.Send(payload.data() + sent, payload.size() - sent);
        ASSERT_EQ(result.status, Net::IoStatus::Done);
        sent += result.bytes;
    }
    ASSERT_TRUE(waiting.WaitFor([&] { return owner.closes == 1; }));
    // What arrived up to the bound is kept; no more is taken, and the close is reported once.
    Net::TcpSocket second;
    ASSERT_TRUE(ConnectClient(second));
    ASSERT_NE(WaitForAccepted(2), nullptr);
    std::lock_guard lock(waiting.mutex);
    EXPECT_EQ(connection->GetReceived().GetSize(), 10000u);
    EXPECT_EQ(owner.growth.back(), 10000u);
    EXPECT_EQ(owner.closes, 1);
}
