#include "Core/Networking/Network.h"

#include "Platform/Net/Adapters.h"

#include <new>

namespace Core::Networking
{

std::uint32_t Network::NetmaskOf(std::uint32_t prefixLength)
{
    if (prefixLength == 0)
        return 0;
    if (prefixLength >= 32)
        return 0xFFFFFFFFu;
    return 0xFFFFFFFFu << (32 - prefixLength);
}

void Network::AppendHostIPAddresses(Types::Collections::PtrList<HostIPAddress>& list,
                                    const Platform::Net::InterfaceAddress* addresses, std::size_t count)
{
    for (std::size_t index = 0; index < count; ++index)
    {
        const Platform::Net::InterfaceAddress& entry = addresses[index];
        if (!entry.up || entry.address == 0 || entry.address == 0x7F000001u)
            continue;
        Types::String name(u"{0} ({1})");
        name.Format(Types::String::FromUtf8(entry.name)).Format(Types::String::FormatIPv4Address(entry.address));
        auto* item = new (std::nothrow) HostIPAddress(name, entry.address, NetmaskOf(entry.prefixLength));
        if (item == nullptr)
            return;
        list.AppendOwned(item); // on failure the list deletes the item
    }
}

void Network::GetHostIPAddresses(Types::Collections::PtrList<HostIPAddress>& list)
{
    const std::vector<Platform::Net::InterfaceAddress> addresses = Platform::Net::GetInterfaceAddresses();
    AppendHostIPAddresses(list, addresses.data(), addresses.size());
}

std::uint32_t Network::GetLocalHostAddress()
{
    return Platform::Net::GetLocalHostAddress();
}

bool Network::GetEthernetAddress(std::uint8_t (&address)[6])
{
    return Platform::Net::GetFirstEthernetAddress(address);
}

} // namespace Core::Networking
