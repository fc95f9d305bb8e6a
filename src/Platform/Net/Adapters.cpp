#include "Platform/Net/Adapters.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace Platform::Net
{

std::uint32_t PrefixLengthOf(std::uint32_t netmask)
{
    std::uint32_t length = 0;
    while (length < 32 && (netmask & (0x80000000u >> length)) != 0)
        ++length;
    return length;
}

std::vector<InterfaceAddress> GetInterfaceAddresses()
{
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        InterfaceAddress item;
        item.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        item.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        if (entry->ifa_netmask != nullptr && entry->ifa_netmask->sa_family == AF_INET)
            item.prefixLength =
                PrefixLengthOf(ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr));
        item.up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
        item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        result.push_back(std::move(item));
    }
    freeifaddrs(list);
    return result;
}

bool GetFirstEthernetAddress(std::uint8_t (&address)[6])
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen < 6)
            continue;
        std::memcpy(address, link->sll_addr, 6);
        found = true;
    }
    freeifaddrs(list);
    return found;
}

std::uint32_t GetLocalHostAddress()
{
    char name[261] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return 0;
    addrinfo* results = nullptr;
    if (getaddrinfo(name, nullptr, nullptr, &results) != 0)
        return 0;
    std::uint32_t address = 0;
    for (addrinfo* entry = results; entry != nullptr; entry = entry->ai_next)
    {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr)
        {
            address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
            break;
        }
    }
    freeaddrinfo(results);
    return address;
}

} // namespace Platform::Net
