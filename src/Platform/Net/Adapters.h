#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Net
{

// One IPv4 address of a local network interface, as the system lists it.
struct InterfaceAddress
{
    std::string name;               // interface name, e.g. "eth0"
    std::uint32_t address = 0;      // host byte order
    std::uint32_t prefixLength = 0; // on-link prefix length, 0-32
    bool up = false;                // administratively up and running (carrier present)
    bool loopback = false;
};

// Every IPv4 address of every interface, in the order the system gives them (empty when the list cannot be read).
std::vector<InterfaceAddress> GetInterfaceAddresses();

// Hardware address of the first Ethernet interface (not loopback); false when there is none.
bool GetFirstEthernetAddress(std::uint8_t (&address)[6]);

// This machine's own address by its host name (first IPv4 result of the resolver), host byte order; 0 when the
// name or the resolution fails.
std::uint32_t GetLocalHostAddress();

// Number of leading one bits of a netmask in host byte order.
std::uint32_t PrefixLengthOf(std::uint32_t netmask);

} // namespace Platform::Net
