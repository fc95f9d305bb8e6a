#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrList.h"
#include "Core/Types/String.h"

#include <cstdint>

namespace Platform::Net
{
struct InterfaceAddress;
}

namespace Core::Networking
{

// Queries about the local machine's IPv4 networking.
class Network
{
public:
    // One usable local address: "{adapter} ({a.b.c.d})", the address and its netmask (host byte order).
    class HostIPAddress : public Core::Destructable
    {
    public:
        HostIPAddress(const Types::String& name, std::uint32_t address, std::uint32_t netmask)
            : name(name), address(address), netmask(netmask)
        {
        }

        Types::String name;
        std::uint32_t address;
        std::uint32_t netmask;
    };

    // Appends (owned) one entry per IPv4 address of every adapter that is up, in the system's order, leaving out
    // 0.0.0.0 and 127.0.0.1. Nothing is removed from the list first.
    static void GetHostIPAddresses(Types::Collections::PtrList<HostIPAddress>& list);
    // The same over a given adapter list.
    static void AppendHostIPAddresses(Types::Collections::PtrList<HostIPAddress>& list,
                                      const Platform::Net::InterfaceAddress* addresses, std::size_t count);

    // This machine's address by its host name, host byte order; 0 when none.
    static std::uint32_t GetLocalHostAddress();

    // The hardware address of the first Ethernet adapter; false when there is none.
    static bool GetEthernetAddress(std::uint8_t (&address)[6]);

    // The netmask with the upper prefixLength bits set (0 for 0, all bits for 32 or more).
    static std::uint32_t NetmaskOf(std::uint32_t prefixLength);
};

} // namespace Core::Networking
