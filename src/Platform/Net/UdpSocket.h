#pragma once

#include "Platform/Net/Socket.h"

#include <cstddef>
#include <cstdint>

struct msghdr;
struct sockaddr_in;

namespace Platform::Net
{

// Where a received datagram came from and where it was sent to (host order).
struct DatagramInfo
{
    std::uint32_t sourceAddress = 0;
    std::uint16_t sourcePort = 0;
    std::uint32_t destinationAddress = 0;
    bool truncated = false; // longer than the buffer; the rest is lost
};

// An IPv4 datagram socket with broadcast and multicast.
//
// A socket bound to one interface's unicast address would receive no broadcasts on Linux, so Open always binds the
// wildcard address and Receive filters by the datagram's destination: with a local address given, it keeps what
// was sent to that address, to the broadcast address of its subnet, to the limited broadcast address on its
// interface, and to multicast groups this socket joined; everything else is consumed and reported as Filtered.
// Datagrams sent carry the local address as their source.
class UdpSocket : public Socket
{
public:
    // The largest payload of one IPv4 datagram.
    static constexpr std::size_t MaximumMessageSize = 65507;

    // Opens, turns on broadcast and address reuse, binds port localPort (0: any) and sends multicast through the
    // local address's interface (0: all interfaces, multicast through the default one). False when already open, or
    // when the local address belongs to no interface of this machine, or a system call fails.
    bool Open(std::uint32_t localAddress, std::uint16_t localPort);

    std::uint32_t LocalAddress() const { return localAddress_; }

    bool JoinMulticastGroup(std::uint32_t interfaceAddress, std::uint32_t groupAddress);
    bool SetMulticastInterface(std::uint32_t interfaceAddress);
    bool SetMulticastLoop(bool on);
    // Asks for a receive buffer of that many bytes (the system may give less); false when closed or refused.
    bool SetReceiveBufferSize(int bytes);

    // Sends one datagram; WouldBlock when the system has no room for it now.
    IoResult SendTo(std::uint32_t address, std::uint16_t port, const void* data, std::size_t length);

    // Takes one datagram into the buffer.
    IoResult Receive(void* buffer, std::size_t capacity, DatagramInfo& info);

    // One datagram of a batch: the caller names where it goes, the receive fills in the rest. status is Done, or
    // Filtered for a datagram consumed but not addressed to this socket (as Receive reports them).
    struct BatchEntry
    {
        void* buffer = nullptr;
        std::size_t capacity = 0;
        std::size_t bytes = 0;
        DatagramInfo info;
        IoStatus status = IoStatus::Done;
    };
    // The most datagrams one ReceiveBatch takes.
    static constexpr std::size_t MaximumBatch = 64;

    // Takes every datagram that is waiting, up to count (at most MaximumBatch), in the order they arrived, with
    // one system call, and asks for the next read event once. The result counts the entries filled (bytes) and
    // is Done when there was at least one, else WouldBlock or Failed as Receive reports them.
    IoResult ReceiveBatch(BatchEntry* entries, std::size_t count);

private:
    bool Accepts(std::uint32_t destination, int interfaceIndex) const;
    // Fills in where a received datagram came from and was sent to, and whether it is for this socket.
    IoStatus Describe(const msghdr& header, const sockaddr_in& source, DatagramInfo& info) const;

    std::uint32_t localAddress_ = 0;
    std::uint32_t subnetBroadcast_ = 0;
    int interfaceIndex_ = 0;
};

} // namespace Platform::Net
