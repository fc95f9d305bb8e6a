/*
 * Sends and receives IPv4 datagrams on a wildcard-bound socket that behaves as if it belonged to
 * one local address. Open looks up that address's interface and keeps its index and subnet
 * broadcast address. On the way in, the kernel attaches each datagram's destination as an
 * IP_PKTINFO control message; Describe reads it and Accepts compares it with what Open stored,
 * both for single receives and for batches. On the way out, SendTo uses the same kind of control
 * message to set the source address. Addresses are in host order in the interface and are
 * converted only at the system calls.
 */
#include "Platform/Net/UdpSocket.h"

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform::Net
{
namespace
{
constexpr std::uint32_t LimitedBroadcast = 0xFFFFFFFFu;

bool IsMulticast(std::uint32_t address)
{
    // Multicast addresses have the top four bits 1110, so 0xE0000000 to 0xEFFFFFFF match:
    // 0xEF000001 masks to 0xE0000000, while 0xF0000001 masks to 0xF0000000 and does not.
    return (address & 0xF0000000u) == 0xE0000000u;
}

// Finds the interface that carries the address: its index and the broadcast address of its subnet.
bool FindInterface(std::uint32_t address, int& index, std::uint32_t& broadcast)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        auto* inet = reinterpret_cast<sockaddr_in*>(entry->ifa_addr);
        if (ntohl(inet->sin_addr.s_addr) != address)
            continue;
        std::uint32_t mask = 0;
        if (entry->ifa_netmask != nullptr)
            mask = ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
        // Sets all host bits: with the mask 0xFFFFFF00 the last byte of the address becomes 0xFF
        // and the other three stay.
        broadcast = address | ~mask;
        // if_nametoindex gives 0 on failure, and Accepts takes a stored index of 0 to mean that
        // the interface is not checked.
        index = static_cast<int>(if_nametoindex(entry->ifa_name));
        found = true;
    }
    freeifaddrs(list);
    return found;
}

sockaddr_in Endpoint(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    endpoint.sin_addr.s_addr = htonl(address);
    return endpoint;
}
} // namespace

bool UdpSocket::Open(std::uint32_t localAddress, std::uint16_t localPort)
{
    if (IsOpen())
        return false;
    // For AnyAddress the lookup is skipped and both values stay 0; Accepts then lets everything
    // through before it looks at them.
    int index = 0;
    std::uint32_t broadcast = 0;
    if (localAddress != AnyAddress && !FindInterface(localAddress, index, broadcast))
        return false;

    int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (handle < 0)
        return false;
    int on = 1, off = 0;
    sockaddr_in bound = Endpoint(AnyAddress, localPort);
    in_addr multicastInterface{};
    multicastInterface.s_addr = htonl(localAddress);
    // The options that shape binding and delivery are set before bind, so no datagram can be
    // queued without its IP_PKTINFO or under the default multicast rule. The first failing step
    // ends the chain, and the descriptor is closed below.
    bool ok = setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 &&
              setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
              setsockopt(handle, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0 &&
              // only the groups this socket joined, not those of every socket on the port
              setsockopt(handle, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) == 0 &&
              ::bind(handle, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0 &&
              setsockopt(handle, IPPROTO_IP, IP_MULTICAST_IF, &multicastInterface, sizeof multicastInterface) == 0;
    if (!ok)
    {
        ::close(handle);
        return false;
    }
    handle_ = handle;
    localAddress_ = localAddress;
    subnetBroadcast_ = broadcast;
    interfaceIndex_ = index;
    return true;
}

bool UdpSocket::JoinMulticastGroup(std::uint32_t interfaceAddress, std::uint32_t groupAddress)
{
    if (!IsOpen())
        return false;
    ip_mreq request{};
    request.imr_multiaddr.s_addr = htonl(groupAddress);
    request.imr_interface.s_addr = htonl(interfaceAddress);
    return setsockopt(handle_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0;
}

// Replaces the outgoing interface chosen by Open. It changes neither localAddress_ nor the stored
// interface index, so the receive filter stays as it was.
bool UdpSocket::SetMulticastInterface(std::uint32_t interfaceAddress)
{
    in_addr address{};
    address.s_addr = htonl(interfaceAddress);
    return IsOpen() && setsockopt(handle_, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address) == 0;
}

// On Linux this option acts on the sending side: it decides whether multicast sent from this
// socket is also delivered to group members on the same machine.
bool UdpSocket::SetMulticastLoop(bool on)
{
    unsigned char value = on ? 1 : 0;
    return IsOpen() && setsockopt(handle_, IPPROTO_IP, IP_MULTICAST_LOOP, &value, sizeof value) == 0;
}

bool UdpSocket::SetReceiveBufferSize(int bytes)
{
    return IsOpen() && setsockopt(handle_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

IoResult UdpSocket::SendTo(std::uint32_t address, std::uint16_t port, const void* data, std::size_t length)
{
    IoResult result;
    if (!IsOpen())
    {
        result.error = EBADF;
        return result;
    }
    if (length > MaximumMessageSize)
    {
        result.error = EMSGSIZE;
        return result;
    }
    sockaddr_in target = Endpoint(address, port);
    iovec part{const_cast<void*>(data), length};
    msghdr header{};
    header.msg_name = &target;
    header.msg_namelen = sizeof target;
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    // A wildcard-bound socket would pick its source address by route; give it the local address instead.
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    // The control message is attached only for unicast and subnet broadcast targets. Multicast
    // needs none, because IP_MULTICAST_IF already selects its interface.
    if (localAddress_ != AnyAddress && !IsMulticast(address) && address != LimitedBroadcast)
    {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        // CMSG_FIRSTHDR reads msg_control and msg_controllen, so both must be set before this
        // call.
        cmsghdr* item = CMSG_FIRSTHDR(&header);
        item->cmsg_level = IPPROTO_IP;
        item->cmsg_type = IP_PKTINFO;
        item->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        // ipi_spec_dst is the source address for a send. ipi_ifindex stays 0, which leaves the
        // choice of the interface to routing.
        info.ipi_spec_dst.s_addr = htonl(localAddress_);
        std::memcpy(CMSG_DATA(item), &info, sizeof info);
    }
    ssize_t sent = ::sendmsg(handle_, &header, MSG_NOSIGNAL);
    if (sent >= 0)
    {
        result.status = IoStatus::Done;
        result.bytes = static_cast<std::size_t>(sent);
        return result;
    }
    result.error = errno;
    // ENOBUFS counts as a passing lack of room, like EAGAIN, so the caller may try again. No write
    // event is requested here.
    result.status =
        (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) ? IoStatus::WouldBlock : IoStatus::Failed;
    return result;
}

// Decides by destination address whether a datagram is for this socket. Multicast passes unchecked
// because IP_MULTICAST_ALL is off, so the kernel delivers only groups this socket joined. The
// limited broadcast address is the same on every network, so only the arrival interface can tell
// whether it belongs here.
bool UdpSocket::Accepts(std::uint32_t destination, int interfaceIndex) const
{
    if (localAddress_ == AnyAddress || destination == localAddress_ || IsMulticast(destination))
        return true;
    if (destination == subnetBroadcast_)
        return true;
    return destination == LimitedBroadcast && (interfaceIndex_ == 0 || interfaceIndex == interfaceIndex_);
}

IoResult UdpSocket::Receive(void* buffer, std::size_t capacity, DatagramInfo& info)
{
    IoResult result;
    info = DatagramInfo{};
    if (!IsOpen())
    {
        result.error = EBADF;
        return result;
    }
    sockaddr_in source{};
    iovec part{buffer, capacity};
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr header{};
    header.msg_name = &source;
    header.msg_namelen = sizeof source;
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t received = ::recvmsg(handle_, &header, 0);
    // Copied before RequestReadEvent can change errno.
    const int error = errno;
    RequestReadEvent();
    if (received < 0)
    {
        result.error = error;
        result.status = (error == EAGAIN || error == EWOULDBLOCK) ? IoStatus::WouldBlock : IoStatus::Failed;
        return result;
    }
    // For a truncated datagram this is the number of bytes stored, not its full length. A Filtered
    // result carries its byte count and info too, and the datagram is gone from the queue.
    result.bytes = static_cast<std::size_t>(received);
    result.status = Describe(header, source, info);
    return result;
}

IoStatus UdpSocket::Describe(const msghdr& header, const sockaddr_in& source, DatagramInfo& info) const
{
    int interfaceIndex = 0;
    bool haveDestination = false;
    for (const cmsghdr* item = CMSG_FIRSTHDR(&header); item != nullptr;
         item = CMSG_NXTHDR(const_cast<msghdr*>(&header), const_cast<cmsghdr*>(item)))
    {
        if (item->cmsg_level == IPPROTO_IP && item->cmsg_type == IP_PKTINFO)
        {
            in_pktinfo packet;
            std::memcpy(&packet, CMSG_DATA(item), sizeof packet);
            // ipi_addr is the destination in the packet's header, so a broadcast or group address
            // shows up here as it was sent.
            info.destinationAddress = ntohl(packet.ipi_addr.s_addr);
            interfaceIndex = packet.ipi_ifindex;
            haveDestination = true;
        }
    }
    info.sourceAddress = ntohl(source.sin_addr.s_addr);
    info.sourcePort = ntohs(source.sin_port);
    info.truncated = (header.msg_flags & MSG_TRUNC) != 0;
    // Without the control message there is nothing to filter by, so the datagram is kept and
    // destinationAddress stays 0.
    return (!haveDestination || Accepts(info.destinationAddress, interfaceIndex)) ? IoStatus::Done
                                                                                  : IoStatus::Filtered;
}

IoResult UdpSocket::ReceiveBatch(BatchEntry* entries, std::size_t count)
{
    IoResult result;
    if (!IsOpen())
    {
        result.error = EBADF;
        return result;
    }
    // The arrays below hold MaximumBatch items, so a larger count is cut to 64. A count of 0
    // returns WouldBlock without a system call or a request for a read event.
    count = std::min(count, MaximumBatch);
    if (count == 0)
    {
        result.status = IoStatus::WouldBlock;
        return result;
    }
    using Control = std::array<unsigned char, CMSG_SPACE(sizeof(in_pktinfo))>;
    mmsghdr headers[MaximumBatch];
    iovec parts[MaximumBatch];
    sockaddr_in sources[MaximumBatch];
    // CMSG_SPACE is padded to the alignment of cmsghdr, so aligning the first element aligns the
    // rest as well.
    alignas(cmsghdr) Control controls[MaximumBatch];
    for (std::size_t i = 0; i < count; ++i)
    {
        parts[i] = iovec{entries[i].buffer, entries[i].capacity};
        sources[i] = sockaddr_in{};
        headers[i] = mmsghdr{};
        msghdr& header = headers[i].msg_hdr;
        header.msg_name = &sources[i];
        header.msg_namelen = sizeof sources[i];
        header.msg_iov = &parts[i];
        header.msg_iovlen = 1;
        header.msg_control = controls[i].data();
        header.msg_controllen = controls[i].size();
    }
    // MSG_DONTWAIT makes the call return with what is queued instead of waiting until count
    // datagrams have come.
    const int received = ::recvmmsg(handle_, headers, static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
    const int error = errno;
    RequestReadEvent();
    if (received <= 0)
    {
        result.error = received < 0 ? error : 0;
        result.status = (received == 0 || error == EAGAIN || error == EWOULDBLOCK) ? IoStatus::WouldBlock
                                                                                   : IoStatus::Failed;
        return result;
    }
    // Only the first received entries are written; the others keep their old values, so the caller
    // must stop at result.bytes. Filtered datagrams are part of that number.
    for (int i = 0; i < received; ++i)
    {
        BatchEntry& entry = entries[i];
        entry.info = DatagramInfo{};
        entry.bytes = headers[i].msg_len;
        entry.status = Describe(headers[i].msg_hdr, sources[i], entry.info);
    }
    result.status = IoStatus::Done;
    result.bytes = static_cast<std::size_t>(received);
    return result;
}

} // namespace Platform::Net
