#include "Core/Networking/UDPSocket.h"

#include "Core/Networking/Waiting.h"
#include "Platform/Net/UdpSocket.h"
#include "Platform/System/Thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

using Core::EventManager;
using Core::Networking::UDPSocket;
using NetworkingTests::Waiting;
namespace Net = Platform::Net;

namespace
{
struct Datagram
{
    std::uint32_t address;
    std::uint16_t port;
    std::string data;
    std::uint32_t thread;
};

struct RecordingHandler : UDPSocket::Handler
{
    Waiting& waiting;
    std::vector<Datagram> received;
    explicit RecordingHandler(Waiting& waiting) : waiting(waiting) {}
    void HandleDataReceived(UDPSocket*, std::uint32_t address, std::uint16_t port, const std::uint8_t* data,
                            std::uint32_t length) override
    {
        waiting.Update([&] {
            received.push_back(Datagram{address, port, std::string(reinterpret_cast<const char*>(data), length),
                                        Platform::System::GetCurrentThreadId()});
        });
    }
};

class UDPSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.reset(EventManager::Create(Core::Types::String(u"UDP")));
        ASSERT_NE(manager, nullptr);
    }
    std::unique_ptr<EventManager> manager;
    Waiting waiting;
    RecordingHandler handler{waiting};
};
} // namespace

TEST_F(UDPSocketTest, UnicastReachesTheHandlerOnTheEventManagerThread)
{
    UDPSocket socket;
    ASSERT_TRUE(socket.Open(manager.get(), &handler, Net::LoopbackAddress, Net::MakeAddress(10, 0, 0, 255), 0, 6454));
    EXPECT_EQ(socket.GetDestinationAddress(), Net::MakeAddress(10, 0, 0, 255));
    EXPECT_EQ(socket.GetDestinationPort(), 6454);
    EXPECT_EQ(socket.GetMaximumMessageSize(), 65507u);
    std::uint16_t port = socket.GetLocalPort();
    ASSERT_NE(port, 0);

    Net::UdpSocket sender;
    ASSERT_TRUE(sender.Open(Net::LoopbackAddress, 0));
    std::uint32_t senderAddress;
    std::uint16_t senderPort;
    ASSERT_TRUE(sender.LocalEndpoint(senderAddress, senderPort));
    // An empty datagram is not passed on; the rest arrive whole, in order.
    const std::vector<std::string> payloads = {"Art-Net", "", std::string(512, '\x7f'), std::string(65507, 'q')};
    for (const auto& payload : payloads)
        ASSERT_EQ(sender.SendTo(Net::LoopbackAddress, port, payload.data(), payload.size()).status,
                  Net::IoStatus::Done);
    ASSERT_TRUE(waiting.WaitFor([&] { return handler.received.size() >= 3; }));
    socket.Close();
    std::lock_guard lock(waiting.mutex);
    ASSERT_EQ(handler.received.size(), 3u);
    EXPECT_EQ(handler.received[0].data, "Art-Net");
    EXPECT_EQ(handler.received[1].data, payloads[2]);
    EXPECT_EQ(handler.received[2].data, payloads[3]);
    for (const auto& datagram : handler.received)
    {
        EXPECT_EQ(datagram.address, Net::LoopbackAddress);
        EXPECT_EQ(datagram.port, senderPort);
        EXPECT_EQ(datagram.thread, manager->GetThreadId());
    }
}

TEST_F(UDPSocketTest, SendsQueuedDatagramsInOrderAndRefusesOversize)
{
    UDPSocket socket;
    ASSERT_TRUE(socket.Open(manager.get(), &handler, Net::LoopbackAddress, 0, 0, 0));
    Net::UdpSocket receiver;
    ASSERT_TRUE(receiver.Open(Net::LoopbackAddress, 0));
    std::uint32_t address;
    std::uint16_t port;
    ASSERT_TRUE(receiver.LocalEndpoint(address, port));

    std::vector<std::uint8_t> largest(socket.GetMaximumMessageSize(), 3);
    EXPECT_FALSE(socket.Send(address, port, largest.data(), static_cast<std::uint32_t>(largest.size() + 1)));
    for (const char* text : {"one", "two", "three"})
        ASSERT_TRUE(socket.Send(address, port, text, static_cast<std::uint32_t>(std::strlen(text))));
    ASSERT_TRUE(socket.Send(address, port, largest.data(), static_cast<std::uint32_t>(largest.size())));

    std::vector<char> buffer(70000);
    std::vector<std::string> got;
    for (int i = 0; i < 4; ++i)
    {
        pollfd entry{receiver.Handle(), POLLIN, 0};
        ASSERT_EQ(::poll(&entry, 1, 1500), 1) << "datagram " << i << " did not arrive";
        Net::DatagramInfo info;
        Net::IoResult result = receiver.Receive(buffer.data(), buffer.size(), info);
        ASSERT_EQ(result.status, Net::IoStatus::Done);
        EXPECT_EQ(info.sourcePort, socket.GetLocalPort());
        got.emplace_back(buffer.data(), result.bytes);
    }
    EXPECT_EQ(got[0], "one");
    EXPECT_EQ(got[1], "two");
    EXPECT_EQ(got[2], "three");
    EXPECT_EQ(got[3].size(), largest.size());
    EXPECT_EQ(socket.GetQueuedCount(), 0u);
}

TEST_F(UDPSocketTest, OpeningAnOpenSocketFailsAndChangesNothing)
{
    UDPSocket socket;
    ASSERT_TRUE(socket.Open(manager.get(), &handler, Net::LoopbackAddress, 1, 0, 2));
    std::uint16_t port = socket.GetLocalPort();
    EXPECT_FALSE(socket.Open(manager.get(), &handler, Net::AnyAddress, 3, 0, 4));
    EXPECT_EQ(socket.GetLocalPort(), port);
    EXPECT_EQ(socket.GetDestinationAddress(), 1u);
    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
    // A local address of no interface of this machine fails and leaves the socket closed.
    EXPECT_FALSE(socket.Open(manager.get(), &handler, Net::MakeAddress(203, 0, 113, 9), 0, 0, 0));
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_TRUE(socket.Open(manager.get(), &handler, Net::AnyAddress, 0, 0, 0));
}

TEST_F(UDPSocketTest, QueuedWhileClosedGoesOutAfterTheNextOpen)
{
    UDPSocket socket;
    Net::UdpSocket receiver;
    ASSERT_TRUE(receiver.Open(Net::LoopbackAddress, 0));
    std::uint32_t address;
    std::uint16_t port;
    ASSERT_TRUE(receiver.LocalEndpoint(address, port));
    ASSERT_TRUE(socket.Send(address, port, "early", 5));
    EXPECT_EQ(socket.GetQueuedCount(), 1u);
    ASSERT_TRUE(socket.Open(manager.get(), &handler, Net::LoopbackAddress, 0, 0, 0));
    pollfd entry{receiver.Handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 1500), 1);
    char buffer[16];
    Net::DatagramInfo info;
    Net::IoResult result = receiver.Receive(buffer, sizeof buffer, info);
    EXPECT_EQ(std::string(buffer, result.bytes), "early");
}

TEST_F(UDPSocketTest, MulticastReachesTheHandlerOnTheEventManagerThread)
{
    constexpr std::uint32_t group = Net::MakeAddress(239, 255, 0, 1);
    UDPSocket socket;
    ASSERT_TRUE(socket.Open(manager.get(), &handler, Net::LoopbackAddress, group, 0, 0));
    if (!socket.JoinMulticastGroup(Net::LoopbackAddress, group))
        GTEST_SKIP() << "the kernel refuses multicast membership on loopback";
    Net::UdpSocket sender;
    ASSERT_TRUE(sender.Open(Net::LoopbackAddress, 0));
    Net::IoResult sent = sender.SendTo(group, socket.GetLocalPort(), "sACN", 4);
    if (sent.status != Net::IoStatus::Done)
        GTEST_SKIP() << "the kernel does not route multicast through loopback: " << std::strerror(sent.error);
    ASSERT_TRUE(waiting.WaitFor([&] { return handler.received.size() == 1; }));
    socket.Close();
    std::lock_guard lock(waiting.mutex);
    EXPECT_EQ(handler.received[0].data, "sACN");
    EXPECT_EQ(handler.received[0].thread, manager->GetThreadId());
}

TEST_F(UDPSocketTest, BroadcastReachesASocketBoundToAnInterfaceAddress)
{
    UDPSocket socket;
    ASSERT_TRUE(socket.Open(manager.get(), &handler, Net::LoopbackAddress, 0, 0, 0));
    Net::UdpSocket sender;
    ASSERT_TRUE(sender.Open(Net::AnyAddress, 0));
    Net::IoResult sent = sender.SendTo(Net::MakeAddress(127, 255, 255, 255), socket.GetLocalPort(), "poll", 4);
    if (sent.status != Net::IoStatus::Done)
        GTEST_SKIP() << "the kernel refuses broadcast on loopback: " << std::strerror(sent.error);
    // Unicast to another address of the same interface is not for this socket.
    ASSERT_EQ(sender.SendTo(Net::MakeAddress(127, 0, 0, 2), socket.GetLocalPort(), "other", 5).status,
              Net::IoStatus::Done);
    ASSERT_EQ(sender.SendTo(Net::LoopbackAddress, socket.GetLocalPort(), "mine", 4).status, Net::IoStatus::Done);
    ASSERT_TRUE(waiting.WaitFor([&] { return handler.received.size() == 2; }));
    socket.Close();
    std::lock_guard lock(waiting.mutex);
    ASSERT_EQ(handler.received.size(), 2u);
    EXPECT_EQ(handler.received[0].data, "poll");
    EXPECT_EQ(handler.received[1].data, "mine");
}
