/*
 * Exercises UdpSocket with real datagrams over loopback: sizes, truncation, filtering by
 * destination, source address, multicast, and reading singly or in batches. Most tests open a
 * receiver on a port the system picks, learn it through PortOf, send to it and wait with
 * WaitReadable before receiving, because the calls report WouldBlock instead of waiting. The last
 * two tests also select read events for a message window and take them with NextMessage, checking
 * that reading is what brings the next event. Tests that depend on loopback broadcast or multicast
 * skip themselves where the kernel refuses it.
 */
#include "Platform/Net/UdpSocket.h"
#include "Platform/Windowing/MessageWindow.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <vector>

using namespace Platform::Net;
using namespace Platform::Windowing;

namespace
{
constexpr std::uint32_t SocketMessage = Messages::SocketEvent;

// With one entry, poll returns 1 when the socket has something to report, 0 on timeout and -1 on
// failure, so both of the latter give false. The socket is only watched; the datagram stays queued
// for Receive.
bool WaitReadable(const Socket& socket, int timeoutMs = 1000)
{
    pollfd entry{socket.Handle(), POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) == 1;
}

// The result of LocalEndpoint is not checked here; a caller that depends on the port can assert
// that it is not 0.
std::uint16_t PortOf(const Socket& socket)
{
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    socket.LocalEndpoint(address, port);
    return port;
}

// Takes the next message of the calling thread, failing after a bound instead of waiting forever.
Message NextMessage(WindowHandle window)
{
    constexpr std::uintptr_t watchdog = 0xD06;
    SetTimer(window, watchdog, 1500);
    Message message;
    GetMessage(message);
    KillTimer(window, watchdog);
    EXPECT_FALSE(message.message == Messages::Timer && message.wParam == watchdog) << "no message in time";
    return message;
}
} // namespace

TEST(UdpSocketTests, DatagramsOfEverySizeArriveWhole)
{
    UdpSocket receiver, sender;
    ASSERT_TRUE(receiver.Open(LoopbackAddress, 0));
    ASSERT_TRUE(sender.Open(LoopbackAddress, 0));
    std::uint16_t port = PortOf(receiver);
    ASSERT_NE(port, 0);

    std::vector<unsigned char> buffer(UdpSocket::MaximumMessageSize);
    // Covers the empty datagram, the smallest, a middle size and the upper limit. An empty
    // datagram is a real message: it makes the socket readable and is received as Done with 0
    // bytes.
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{512}, UdpSocket::MaximumMessageSize})
    {
        SCOPED_TRACE(length);
        std::vector<unsigned char> payload(length);
        // The pattern depends on position and length, so shifted bytes or a leftover payload in
        // the reused buffer show up. For length 512, the first bytes are 0, 7 and 14, since only
        // the low eight bits are kept.
        for (std::size_t i = 0; i < length; ++i)
            payload[i] = static_cast<unsigned char>(i * 7 + length);
        IoResult sent = sender.SendTo(LoopbackAddress, port, payload.data(), payload.size());
        ASSERT_EQ(sent.status, IoStatus::Done) << std::strerror(sent.error);
        ASSERT_EQ(sent.bytes, length);

        ASSERT_TRUE(WaitReadable(receiver));
        DatagramInfo info;
        IoResult got = receiver.Receive(buffer.data(), buffer.size(), info);
        ASSERT_EQ(got.status, IoStatus::Done);
        ASSERT_EQ(got.bytes, length);
        EXPECT_FALSE(info.truncated);
        EXPECT_TRUE(length == 0 || std::memcmp(buffer.data(), payload.data(), length) == 0);
        EXPECT_EQ(info.sourceAddress, LoopbackAddress);
        EXPECT_EQ(info.sourcePort, PortOf(sender));
        EXPECT_EQ(info.destinationAddress, LoopbackAddress);
    }

    // One byte above the limit must be refused as a whole with EMSGSIZE, not cut to fit.
    std::vector<unsigned char> tooLong(UdpSocket::MaximumMessageSize + 1);
    IoResult refused = sender.SendTo(LoopbackAddress, port, tooLong.data(), tooLong.size());
    EXPECT_EQ(refused.status, IoStatus::Failed);
    EXPECT_EQ(refused.error, EMSGSIZE);
}

TEST(UdpSocketTests, ShortBufferReportsTruncation)
{
    UdpSocket receiver, sender;
    ASSERT_TRUE(receiver.Open(LoopbackAddress, 0));
    ASSERT_TRUE(sender.Open(LoopbackAddress, 0));
    const char text[] = "0123456789";
    ASSERT_EQ(sender.SendTo(LoopbackAddress, PortOf(receiver), text, 10).status, IoStatus::Done);
    ASSERT_TRUE(WaitReadable(receiver));
    char buffer[4];
    DatagramInfo info;
    IoResult got = receiver.Receive(buffer, sizeof buffer, info);
    EXPECT_EQ(got.status, IoStatus::Done);
    // Ten bytes were sent and four fit. Receive still reports Done with the stored count, so only
    // the truncated flag tells the caller that data was lost.
    EXPECT_EQ(got.bytes, 4u);
    EXPECT_TRUE(info.truncated);
}

TEST(UdpSocketTests, LocalAddressSelectsDatagramsByDestination)
{
    // One row opens the receiver on local, sends to destination and names the status that Receive
    // must return.
    struct Case
    {
        const char* name;
        std::uint32_t local;
        std::uint32_t destination;
        IoStatus expected;
    };
    const std::vector<Case> cases = {
        {"unicast to the local address", LoopbackAddress, LoopbackAddress, IoStatus::Done},
        {"unicast to another address of the interface", LoopbackAddress, MakeAddress(127, 0, 0, 2), IoStatus::Filtered},
        {"subnet broadcast", LoopbackAddress, MakeAddress(127, 255, 255, 255), IoStatus::Done},
        {"any local address takes other unicast", AnyAddress, MakeAddress(127, 0, 0, 2), IoStatus::Done},
        {"any local address takes broadcast", AnyAddress, MakeAddress(127, 255, 255, 255), IoStatus::Done},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        UdpSocket receiver, sender;
        // Each case gets new sockets, so no datagram or setting carries over from the one before.
        ASSERT_TRUE(receiver.Open(test.local, 0));
        ASSERT_TRUE(sender.Open(AnyAddress, 0));
        const char payload[] = "dmx";
        IoResult sent = sender.SendTo(test.destination, PortOf(receiver), payload, 3);
        // A broadcast row is recognised by a last address byte of 255. GTEST_SKIP returns from the
        // whole test, so the remaining rows do not run either.
        if (sent.status != IoStatus::Done && (test.destination & 0xFF) == 0xFF)
            GTEST_SKIP() << "the kernel refuses broadcast on loopback: " << std::strerror(sent.error);
        ASSERT_EQ(sent.status, IoStatus::Done) << std::strerror(sent.error);
        // This must hold for the filtered case as well: the datagram does reach the socket, and it
        // is Receive that turns it down by its destination.
        ASSERT_TRUE(WaitReadable(receiver));
        char buffer[16];
        DatagramInfo info;
        IoResult got = receiver.Receive(buffer, sizeof buffer, info);
        EXPECT_EQ(got.status, test.expected);
        EXPECT_EQ(info.destinationAddress, test.destination);
        EXPECT_EQ(got.bytes, 3u); // a filtered datagram is consumed all the same
    }
}

TEST(UdpSocketTests, SendsFromTheLocalAddress)
{
    UdpSocket receiver, sender;
    ASSERT_TRUE(receiver.Open(AnyAddress, 0));
    ASSERT_TRUE(sender.Open(LoopbackAddress, 0));
    // Sent to another loopback address, the source would otherwise be chosen by the route.
    ASSERT_EQ(sender.SendTo(MakeAddress(127, 0, 0, 3), PortOf(receiver), "x", 1).status, IoStatus::Done);
    ASSERT_TRUE(WaitReadable(receiver));
    char buffer[4];
    DatagramInfo info;
    ASSERT_EQ(receiver.Receive(buffer, sizeof buffer, info).status, IoStatus::Done);
    EXPECT_EQ(info.sourceAddress, LoopbackAddress);
}

TEST(UdpSocketTests, OpenRefusesAnAddressOfNoInterfaceAndASecondOpen)
{
    UdpSocket socket;
    // This address lies in a range reserved for documentation, so no interface of the test machine
    // is expected to have it. The failed Open must leave the socket closed and usable, as the next
    // Open shows.
    EXPECT_FALSE(socket.Open(MakeAddress(203, 0, 113, 77), 0));
    EXPECT_FALSE(socket.IsOpen());
    ASSERT_TRUE(socket.Open(LoopbackAddress, 0));
    int handle = socket.Handle();
    EXPECT_FALSE(socket.Open(AnyAddress, 0));
    // The refused second Open must not disturb the open socket: the handle stays the same. Only
    // after Close may it be opened again, here with a different address.
    EXPECT_EQ(socket.Handle(), handle);
    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_TRUE(socket.Open(AnyAddress, 0));
}

TEST(UdpSocketTests, MulticastReachesOnlyAJoinedSocket)
{
    constexpr std::uint32_t group = MakeAddress(239, 255, 42, 99);
    UdpSocket joined, other, sender;
    ASSERT_TRUE(joined.Open(LoopbackAddress, 0));
    std::uint16_t port = PortOf(joined);
    ASSERT_TRUE(other.Open(LoopbackAddress, 0));
    // The skip message reads errno, so nothing may come between the failed join and that read.
    if (!joined.JoinMulticastGroup(LoopbackAddress, group))
        GTEST_SKIP() << "the kernel refuses multicast membership on loopback: " << std::strerror(errno);
    ASSERT_TRUE(sender.Open(LoopbackAddress, 0));
    // Sender and receiver share one host, so the sent multicast has to be looped back for the
    // joined socket to get it.
    ASSERT_TRUE(sender.SetMulticastLoop(true));
    IoResult sent = sender.SendTo(group, port, "mc", 2);
    if (sent.status != IoStatus::Done)
        GTEST_SKIP() << "the kernel does not route multicast through loopback: " << std::strerror(sent.error);
    ASSERT_TRUE(WaitReadable(joined));
    char buffer[8];
    DatagramInfo info;
    IoResult got = joined.Receive(buffer, sizeof buffer, info);
    EXPECT_EQ(got.status, IoStatus::Done);
    EXPECT_EQ(info.destinationAddress, group);
    // A socket on another port that never joined sees nothing of it.
    pollfd entry{other.Handle(), POLLIN, 0};
    // A zero timeout is enough, because the joined socket has already received the datagram by
    // now.
    EXPECT_EQ(::poll(&entry, 1, 0), 0);
}

TEST(UdpSocketTests, ReadinessArrivesAsOneMessageUntilHandled)
{
    std::vector<Message> dispatched;
    WindowHandle window = CreateMessageWindow([](const Message&) -> std::intptr_t { return 0; });
    UdpSocket receiver, sender;
    ASSERT_TRUE(receiver.Open(LoopbackAddress, 0));
    ASSERT_TRUE(sender.Open(LoopbackAddress, 0));
    // Selected before anything is sent, so all three datagrams arrive while read events are on.
    ASSERT_TRUE(receiver.Select(window, SocketMessage, SocketEvents::Read));
    for (char c : {'a', 'b', 'c'})
        ASSERT_EQ(sender.SendTo(LoopbackAddress, PortOf(receiver), &c, 1).status, IoStatus::Done);
    ASSERT_TRUE(WaitReadable(receiver));

    // Three datagrams wait, but only one read event is queued until it has been taken.
    Message message = NextMessage(window);
    ASSERT_EQ(message.message, SocketMessage);
    EXPECT_EQ(message.wParam, static_cast<std::uintptr_t>(receiver.Handle()));
    EXPECT_EQ(SocketEvents::EventOf(message.lParam), SocketEvents::Read);
    Message extra;
    // Looks for a second socket message only. The two datagrams still waiting must not have queued
    // one, since the first event has been taken but not yet answered with a Receive.
    EXPECT_FALSE(PeekMessage(extra, NoWindow, SocketMessage, SocketMessage, false));

    std::string order;
    char buffer[4];
    DatagramInfo info;
    ASSERT_EQ(receiver.Receive(buffer, sizeof buffer, info).status, IoStatus::Done);
    order += buffer[0];
    // One read per event: the next two events come one at a time.
    for (int i = 0; i < 2; ++i)
    {
        message = NextMessage(window);
        ASSERT_EQ(message.message, SocketMessage);
        ASSERT_EQ(receiver.Receive(buffer, sizeof buffer, info).status, IoStatus::Done);
        order += buffer[0];
    }
    EXPECT_EQ(order, "abc");
    // Nothing is left: a timer comes before any further socket message.
    ASSERT_TRUE(SetTimer(window, 1, 1));
    message = NextMessage(window);
    EXPECT_EQ(message.message, Messages::Timer);
    // The socket is closed first, so it no longer reports to the window when that is destroyed.
    receiver.Close();
    DestroyWindow(window);
}

TEST(UdpSocketTests, ABatchTakesWhatIsWaitingInOrderAndAsksForOneReadEvent)
{
    WindowHandle window = CreateMessageWindow([](const Message&) -> std::intptr_t { return 0; });
    UdpSocket receiver, first, second;
    ASSERT_TRUE(receiver.Open(LoopbackAddress, 0));
    ASSERT_TRUE(first.Open(LoopbackAddress, 0));
    ASSERT_TRUE(second.Open(LoopbackAddress, 0));
    ASSERT_TRUE(receiver.Select(window, SocketMessage, SocketEvents::Read));
    // All 40 datagrams are sent before the first read, so the buffer must hold them together:
    // 9,892 bytes of ordinary payloads plus the one of maximum size.
    ASSERT_TRUE(receiver.SetReceiveBufferSize(1 << 20));
    // 40 datagrams from two senders, taking turns; one is the largest there is, one is empty.
    constexpr int Count = 40;
    // Builds the payload from its number alone, so sender and check agree without storing it.
    // Number 3 gives 40 bytes of value 3, number 39 gives 508 bytes. The fill value reveals a
    // datagram in the wrong place.
    auto payloadOf = [](int n) {
        const std::size_t size = n == 17 ? UdpSocket::MaximumMessageSize : n == 5 ? 0 : std::size_t(n * 13 + 1);
        return std::vector<unsigned char>(size, static_cast<unsigned char>(n));
    };
    for (int n = 0; n < Count; ++n)
    {
        const auto payload = payloadOf(n);
        UdpSocket& sender = n % 2 == 0 ? first : second;
        ASSERT_EQ(sender.SendTo(LoopbackAddress, PortOf(receiver), payload.data(), payload.size()).status,
                  IoStatus::Done);
    }
    ASSERT_TRUE(WaitReadable(receiver));
    // Takes the one event that all 40 sends have produced; the batches below bring the further
    // ones.
    ASSERT_EQ(NextMessage(window).message, SocketMessage);

    // Batches of 16, the third of 6; the entry of the largest datagram is given room for it.
    std::vector<std::vector<unsigned char>> buffers(Count, std::vector<unsigned char>(UdpSocket::MaximumMessageSize));
    int taken = 0;
    // The counts add up to 40. The last call offers 16 entries for 8 waiting datagrams and must
    // return with those 8 instead of waiting for more.
    for (std::size_t expected : {16u, 16u, 8u})
    {
        UdpSocket::BatchEntry entries[16];
        for (std::size_t i = 0; i < 16; ++i)
        {
            // In the last batch taken is 32, so entries 0 to 7 use buffers 32 to 39. The other
            // eight would run past the end and share buffer 0, which is harmless because no
            // datagram is left for them.
            entries[i].buffer = buffers[taken + i < Count ? taken + i : 0].data();
            entries[i].capacity = UdpSocket::MaximumMessageSize;
        }
        const IoResult got = receiver.ReceiveBatch(entries, 16);
        ASSERT_EQ(got.status, IoStatus::Done);
        // For a batch, bytes holds the number of filled entries; the length of each datagram is in
        // its own entry.
        ASSERT_EQ(got.bytes, expected);
        for (std::size_t i = 0; i < got.bytes; ++i, ++taken)
        {
            SCOPED_TRACE(taken);
            const auto payload = payloadOf(taken);
            EXPECT_EQ(entries[i].status, IoStatus::Done);
            ASSERT_EQ(entries[i].bytes, payload.size());
            EXPECT_TRUE(payload.empty() || std::memcmp(entries[i].buffer, payload.data(), payload.size()) == 0);
            EXPECT_FALSE(entries[i].info.truncated);
            // Even numbers came from first and odd ones from second, so the source must be
            // reported per entry and not once per batch.
            EXPECT_EQ(entries[i].info.sourcePort, PortOf(taken % 2 == 0 ? first : second));
            EXPECT_EQ(entries[i].info.destinationAddress, LoopbackAddress);
        }
        if (expected == 16u)
        {
            ASSERT_EQ(NextMessage(window).message, SocketMessage) << "each batch asks for the next read event";
        }
    }
    EXPECT_EQ(taken, Count);

    // Nothing waits now; a short entry reports truncation as a single receive does.
    UdpSocket::BatchEntry entry;
    char small[4];
    entry.buffer = small;
    entry.capacity = sizeof small;
    // Having nothing to read is the status of the call itself, not a Done with a count of 0.
    EXPECT_EQ(receiver.ReceiveBatch(&entry, 1).status, IoStatus::WouldBlock);
    ASSERT_EQ(first.SendTo(LoopbackAddress, PortOf(receiver), "0123456789", 10).status, IoStatus::Done);
    ASSERT_TRUE(WaitReadable(receiver));
    const IoResult cut = receiver.ReceiveBatch(&entry, 1);
    ASSERT_EQ(cut.status, IoStatus::Done);
    EXPECT_EQ(entry.bytes, 4u);
    EXPECT_TRUE(entry.info.truncated);
    receiver.Close();
    // A closed socket gives Failed, which keeps it apart from an open one with nothing waiting.
    EXPECT_EQ(receiver.ReceiveBatch(&entry, 1).status, IoStatus::Failed);
    DestroyWindow(window);
}
