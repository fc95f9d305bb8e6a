/*
 * Drives UDPSocket against real kernel sockets, mostly on the loopback, and checks receiving,
 * queued sending, reopening, multicast, broadcast and a long burst. Incoming datagrams reach a
 * handler on the event manager's thread, which records them while the test thread waits for the
 * expected number. Outgoing ones are picked up by a plain socket that the test polls itself. Tests
 * that look at a handler's records first wait for the count, then close the socket, then check.
 */
#include "Core/Networking/UDPSocket.h"

#include "Platform/Net/UdpSocket.h"
#include "Platform/System/Thread.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

using Core::EventManager;
using Core::Networking::UDPSocket;
using TestSupport::Waiting;
namespace Net = Platform::Net;

namespace
{
// One callback as the handler saw it. It owns a copy of the bytes, so a test can compare them
// after the callback has returned, and it keeps the id of the calling thread to hold against the
// event manager's.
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
        // The append goes through Update because tests watch received.size() from another thread
        // through WaitFor on the same object. Building the string with an explicit length keeps
        // zero bytes in the payload.
        waiting.Update([&] {
            received.push_back(Datagram{address, port, std::string(reinterpret_cast<const char*>(data), length),
                                        Platform::System::GetCurrentThreadId()});
        });
    }
};

// A plain socket on the loopback for the tests to send to, with its endpoint.
struct LoopbackReceiver
{
    // Port 0 lets the system choose a free port, so the real endpoint has to be read back before
    // anything can be sent here. When the open fails the endpoint is not asked for and both fields
    // stay 0.
    bool Open() { return socket.Open(Net::LoopbackAddress, 0) && socket.LocalEndpoint(address, port); }
    // True when a datagram is waiting within 1.5 s.
    bool Wait()
    {
        // poll returns the number of ready entries: 1 here, 0 on a timeout and -1 on an error, so
        // the last two both give false. It takes nothing from the socket; the datagram stays for
        // the Receive that follows.
        pollfd entry{socket.Handle(), POLLIN, 0};
        return ::poll(&entry, 1, 1500) == 1;
    }

    Net::UdpSocket socket;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

class UDPSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.reset(EventManager::Create(Core::Types::String(u"UDP")));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // manager without checking it again.
        ASSERT_NE(manager, nullptr);
    }
    // Sockets are locals of the test bodies and are destroyed before these members, so the manager
    // and the handler outlive each socket opened with them.
    std::unique_ptr<EventManager> manager;
    Waiting waiting;
    // Declared after the object it refers to, so it is destroyed first and its reference never
    // dangles.
    RecordingHandler handler{waiting};
};
} // namespace

TEST_F(UDPSocketTest, UnicastReachesTheHandlerOnTheEventManagerThread)
{
    UDPSocket socket;
    // The addresses come first (local, then destination), followed by the ports in the same order.
    // Local port 0 asks for a free one, which is why GetLocalPort must not give 0 below.
    ASSERT_TRUE(socket.Open(manager.get(), &handler, Net::LoopbackAddress, Net::MakeAddress(10, 0, 0, 255), 0, 6454));
    EXPECT_EQ(socket.GetDestinationAddress(), Net::MakeAddress(10, 0, 0, 255));
    EXPECT_EQ(socket.GetDestinationPort(), 6454);
    // The largest UDP payload over IPv4: 65535 bytes less 20 for the IP header and 8 for the UDP
    // header.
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
    // The condition is "at least 3", so an unexpected fourth datagram also ends the wait and is
    // then caught by the exact count below.
    ASSERT_TRUE(waiting.WaitFor([&] { return handler.received.size() >= 3; }));
    socket.Close();
    std::lock_guard lock(waiting.mutex);
    ASSERT_EQ(handler.received.size(), 3u);
    EXPECT_EQ(handler.received[0].data, "Art-Net");
    // From here the indexes shift by one, because payloads[1] is the empty datagram that never
    // reached the handler.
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
    LoopbackReceiver receiver;
    ASSERT_TRUE(receiver.Open());
    const std::uint32_t address = receiver.address;
    const std::uint16_t port = receiver.port;

    std::vector<std::uint8_t> largest(socket.GetMaximumMessageSize(), 3);
    // This length is 65508, one more than the buffer holds, so the refusal has to come from the
    // length alone, without reading the data.
    EXPECT_FALSE(socket.Send(address, port, largest.data(), static_cast<std::uint32_t>(largest.size() + 1)));
    for (const char* text : {"one", "two", "three"})
        ASSERT_TRUE(socket.Send(address, port, text, static_cast<std::uint32_t>(std::strlen(text))));
    ASSERT_TRUE(socket.Send(address, port, largest.data(), static_cast<std::uint32_t>(largest.size())));

    // Larger than the largest datagram, so none of them is cut short on receipt.
    std::vector<char> buffer(70000);
    std::vector<std::string> got;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(receiver.Wait()) << "datagram " << i << " did not arrive";
        Net::DatagramInfo info;
        Net::IoResult result = receiver.socket.Receive(buffer.data(), buffer.size(), info);
        // Fatal on purpose: the checks after the loop index got[0] to got[3], so each round must
        // either add an entry or end the test.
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
    // A failed Open must leave nothing behind that blocks the next one on the same object.
    EXPECT_TRUE(socket.Open(manager.get(), &handler, Net::AnyAddress, 0, 0, 0));
}

TEST_F(UDPSocketTest, QueuedWhileClosedGoesOutAfterTheNextOpen)
{
    UDPSocket socket;
    LoopbackReceiver receiver;
    ASSERT_TRUE(receiver.Open());
    const std::uint32_t address = receiver.address;
    const std::uint16_t port = receiver.port;
    ASSERT_TRUE(socket.Send(address, port, "early", 5));
    // The queue belongs to the object, not to an open socket: the datagram is held before there is
    // anything to send it through, and Open has to start sending it without another Send.
    EXPECT_EQ(socket.GetQueuedCount(), 1u);
    ASSERT_TRUE(socket.Open(manager.get(), &handler, Net::LoopbackAddress, 0, 0, 0));
    ASSERT_TRUE(receiver.Wait());
    char buffer[16];
    Net::DatagramInfo info;
    Net::IoResult result = receiver.socket.Receive(buffer, sizeof buffer, info);
    EXPECT_EQ(std::string(buffer, result.bytes), "early");
}

TEST_F(UDPSocketTest, AClosedSocketQueuesABoundedAmountAndRefusesTheRest)
{
    // Replies sent while the socket is closed (or faster than the network takes them) are kept only up to a
    // bound, empty datagrams included: past it a send is refused and what was queued stays as it was.
    std::vector<std::uint8_t> largest(UDPSocket().GetMaximumMessageSize(), 7);
    for (const std::uint32_t length : {0u, 1u, 530u, static_cast<std::uint32_t>(largest.size())})
    {
        SCOPED_TRACE(length);
        UDPSocket socket;
        std::uint32_t accepted = 0;
        // The count limit ends the loop even if Send never refuses. If empty datagrams cost
        // nothing, the loop would stop at MaximumQueuedBytes + 1 and the EXPECT_LE below would
        // fail instead of the test hanging.
        while (accepted <= UDPSocket::MaximumQueuedBytes && socket.Send(Net::LoopbackAddress, 9, largest.data(), length))
            ++accepted;
        EXPECT_GT(accepted, 0u);
        // Empty datagrams count as one byte here. The product is taken in 64 bits because 65,566
        // datagrams of 65507 bytes would already overflow 32.
        EXPECT_LE(std::uint64_t(accepted) * std::max<std::uint32_t>(length, 1), UDPSocket::MaximumQueuedBytes);
        // Every datagram must use up at least 64 bytes of the bound on average, whatever its
        // length. Otherwise one-byte datagrams could pile up by the million within the byte limit,
        // each with its own bookkeeping.
        EXPECT_LE(accepted, UDPSocket::MaximumQueuedBytes / 64);
        EXPECT_EQ(socket.GetQueuedCount(), accepted);
        // Repeats the refused send to show that a refusal neither adds an entry nor pushes out an
        // older one.
        EXPECT_FALSE(socket.Send(Net::LoopbackAddress, 9, largest.data(), length));
        EXPECT_EQ(socket.GetQueuedCount(), accepted);
    }
}

TEST_F(UDPSocketTest, SentDatagramsMakeRoomInAFullQueue)
{
    UDPSocket socket;
    LoopbackReceiver receiver;
    ASSERT_TRUE(receiver.Open());
    const std::uint32_t address = receiver.address;
    const std::uint16_t port = receiver.port;
    std::vector<std::uint8_t> largest(socket.GetMaximumMessageSize(), 7);
    const auto size = static_cast<std::uint32_t>(largest.size());
    std::uint32_t accepted = 0;
    // The 1000 only keeps the loop finite. Reaching it means that no bound was met, and the
    // assertion after the loop fails.
    while (accepted < 1000 && socket.Send(address, port, largest.data(), size))
        ++accepted;
    ASSERT_LT(accepted, 1000u);
    ASSERT_TRUE(socket.Open(manager.get(), &handler, Net::LoopbackAddress, 0, 0, 0));
    std::vector<char> buffer(70000);
    // Only the first datagram is read. The receiver may lose later ones when its own buffer is
    // full, which does not matter here: the test is about the sender's queue.
    ASSERT_TRUE(receiver.Wait());
    Net::DatagramInfo info;
    EXPECT_EQ(receiver.socket.Receive(buffer.data(), buffer.size(), info).bytes, size);
    // What went out makes room again.
    TestSupport::WaitFor([&] { return socket.GetQueuedCount() != accepted; }, nullptr, std::chrono::seconds(5));
    // The wait above gives no verdict: it ends on any change of the count or after five seconds.
    // This line requires that the count went down.
    ASSERT_LT(socket.GetQueuedCount(), accepted);
    EXPECT_TRUE(socket.Send(address, port, "late", 4));
}

TEST_F(UDPSocketTest, MulticastReachesTheHandlerOnTheEventManagerThread)
{
    constexpr std::uint32_t group = Net::MakeAddress(239, 255, 0, 1);
    UDPSocket socket;
    ASSERT_TRUE(socket.Open(manager.get(), &handler, Net::LoopbackAddress, group, 0, 0));
    // Whether loopback takes multicast depends on the machine's network setup, so a refusal here
    // or at the send skips the test instead of failing it.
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
    // Sent last as a marker. Had "other" been passed on, it would stand at index 1, where "mine"
    // is expected.
    ASSERT_EQ(sender.SendTo(Net::LoopbackAddress, socket.GetLocalPort(), "mine", 4).status, Net::IoStatus::Done);
    ASSERT_TRUE(waiting.WaitFor([&] { return handler.received.size() == 2; }));
    socket.Close();
    std::lock_guard lock(waiting.mutex);
    ASSERT_EQ(handler.received.size(), 2u);
    EXPECT_EQ(handler.received[0].data, "poll");
    EXPECT_EQ(handler.received[1].data, "mine");
}

namespace
{
// Datagrams the system dropped at the socket bound to the port (its receive queue was full), from the last
// column of /proc/net/udp; -1 when the socket is not listed.
long DropsAtPort(std::uint16_t port)
{
    std::FILE* table = std::fopen("/proc/net/udp", "r");
    if (table == nullptr)
        return -1;
    char line[512];
    long drops = -1;
    char wanted[16];
    // The table shows ports as four upper-case hex digits after a colon, so port 6454 is looked up
    // as ":1936".
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    std::fgets(line, sizeof line, table); // the heading
    while (drops < 0 && std::fgets(line, sizeof line, table) != nullptr)
    {
        char local[64];
        // Skips the slot column and reads the local address. An IPv4 entry has 8 hex digits, a
        // colon and 4 more, 13 characters in all.
        if (std::sscanf(line, "%*s %63s", local) != 1 || std::strstr(local, wanted) == nullptr ||
            std::strlen(local) != 13)
            continue;
        const char* last = std::strrchr(line, ' ');
        drops = last != nullptr ? std::strtol(last + 1, nullptr, 10) : -1;
    }
    std::fclose(table);
    return drops;
}

// Notes the sequence numbers of each sender, on the event manager's thread; read once the burst is over.
struct SequenceHandler : UDPSocket::Handler
{
    // Raised last in the callback with release order. A reader that loads the count with acquire
    // order also sees the list entries behind it.
    std::atomic<std::uint64_t> handled{0};
    std::vector<std::uint32_t> sequences[2];
    // Filled in by the test before the first datagram is sent, so the handler's thread only reads
    // it.
    std::uint16_t senderPorts[2] = {};
    bool wrongSize = false;
    void HandleDataReceived(UDPSocket*, std::uint32_t, std::uint16_t port, const std::uint8_t* data,
                            std::uint32_t length) override
    {
        std::uint32_t sequence = 0;
        // A datagram of another size is still counted and listed, as sequence 0, so the wait can
        // finish and the flag reports the problem afterwards.
        if (length != 530)
            wrongSize = true;
        else
            std::memcpy(&sequence, data + 18, sizeof sequence);
        sequences[port == senderPorts[1] ? 1 : 0].push_back(sequence);
        handled.fetch_add(1, std::memory_order_release);
    }
};
} // namespace

TEST_F(UDPSocketTest, ABurstArrivesInOrderAndWhatTheSystemDeliveredIsAllHandled)
{
    // 100,000 datagrams of ArtDmx size from two senders as fast as they go: whatever the socket's queue took in
    // reaches the handler, each sender's in the order sent; only what the system itself dropped (it counts
    // those) may be missing.
    SequenceHandler counter;
    UDPSocket socket;
    ASSERT_TRUE(socket.Open(manager.get(), &counter, Net::LoopbackAddress, 0, 0, 0));
    socket.SetReceiveBufferSize(4 << 20);
    const std::uint16_t port = socket.GetLocalPort();
    // Checked first because -1 for an unlisted socket would spoil the difference taken later.
    ASSERT_GE(DropsAtPort(port), 0) << "the socket is not in /proc/net/udp";
    const long dropsBefore = DropsAtPort(port);
    Net::UdpSocket senders[2];
    for (int s = 0; s < 2; ++s)
    {
        ASSERT_TRUE(senders[s].Open(Net::LoopbackAddress, 0));
        std::uint32_t address;
        ASSERT_TRUE(senders[s].LocalEndpoint(address, counter.senderPorts[s]));
    }
    constexpr std::uint32_t Burst = 100000;
    std::uint8_t datagram[530] = {'A', 'r', 't', '-', 'N', 'e', 't'};
    for (std::uint32_t n = 0; n < Burst; ++n)
    {
        // The number goes where the handler reads it, at offset 18. Sender 0 gets the even numbers
        // and sender 1 the odd ones.
        std::memcpy(datagram + 18, &n, sizeof n);
        while (senders[n % 2].SendTo(Net::LoopbackAddress, port, datagram, sizeof datagram).status ==
               Net::IoStatus::WouldBlock)
            std::this_thread::yield();
    }
    long dropped = 0;
    TestSupport::WaitFor(
        [&] {
            dropped = DropsAtPort(port) - dropsBefore;
            return counter.handled.load(std::memory_order_acquire) + static_cast<std::uint64_t>(dropped) >= Burst;
        },
        nullptr, std::chrono::seconds(60));
    socket.Close();
    // Equality also catches a datagram handled twice, which would push the sum above the burst.
    EXPECT_EQ(counter.handled.load() + static_cast<std::uint64_t>(dropped), Burst) << dropped << " dropped";
    // Keeps a run from passing when nearly everything was dropped: more than 10,000 must have been
    // handled.
    EXPECT_GT(counter.handled.load(), Burst / 10);
    EXPECT_FALSE(counter.wrongSize);
    for (int s = 0; s < 2; ++s)
    {
        const auto& got = counter.sequences[s];
        // Sorted with no equal neighbours means strictly increasing. Gaps are allowed, since drops
        // leave them.
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end()) && std::adjacent_find(got.begin(), got.end()) == got.end())
            << "sender " << s << " out of order or repeated";
        for (std::uint32_t sequence : got)
        {
            // Parity tells the sender: an odd number in list 0 was filed under the wrong port. The
            // loop stops at the first one to avoid thousands of messages.
            if (sequence % 2 != static_cast<std::uint32_t>(s))
            {
                ADD_FAILURE() << sequence << " reached the wrong sender's list";
                break;
            }
        }
    }
}
